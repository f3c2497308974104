// The floor of every fetch: a bare receive loop that asks "edges" and counts
// the datagrams until "end", decoding nothing. Linux sockets.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct FloorResult {
  int rows = 0;        // datagrams between "begin" and "end" (or the silence)
  bool ended = false;  // "end" arrived; false after 1 s without a datagram
};

// Sends "r TAG edges" to 127.0.0.1:port from a socket that asks for a
// receive buffer of receive_buffer bytes. With kept, every datagram
// received ("begin" and "end" included) is also appended there.
FloorResult floor_fetch(int port, int tag, int receive_buffer,
                        std::vector<std::string>* kept = nullptr);

// The floor as the benchmarks time it, with an 8 MiB receive buffer. A bare
// loop cannot ask again as the client does, so on a busy machine it loses
// datagrams now and then; such a run is made again, up to three runs in
// all, and only the run that got every row is timed. The floor is then the
// quieter machine's, which errs on the side of higher ratios.
struct TimedFloor {
  FloorResult result;  // of the last run
  double ms = 0;       // of the last run
  int repeats = 0;     // runs made again after a loss
  bool whole(int rows) const { return result.ended && result.rows == rows; }
};
TimedFloor timed_floor(int port, int& tag, int rows);

}  // namespace bench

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

}  // namespace bench

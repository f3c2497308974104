/*
 * Times the bare fetch of the "edges" answer: floor_fetch sends one request over UDP to localhost
 * and counts datagrams until one holds the "end" marker or a second passes without any.
 * timed_floor repeats that, with a new tag each time, until every row arrives or three runs are
 * made.
 */
#include "floor_fetch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace bench {

FloorResult floor_fetch(int port, int tag, int receive_buffer, std::vector<std::string>* kept) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  timeval tv{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
  const std::string request = "r " + std::to_string(tag) + " edges";
  sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  char buf[2048];
  int datagrams = 0;
  FloorResult result;
  // The marker is found by a byte search, with no parsing, so any datagram holding it counts as
  // "end".
  static const char kEnd[] = "\"_type\":\"end\"";
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) break;
    ++datagrams;
    if (kept) kept->emplace_back(buf, static_cast<size_t>(n));
    if (memmem(buf, static_cast<size_t>(n), kEnd, sizeof kEnd - 1)) {
      result.ended = true;
      break;
    }
  }
  close(fd);
  // For example, 10,002 datagrams ending in "end" give 10,000 rows; without "end" only "begin" is
  // taken off, and max keeps zero datagrams from going negative.
  result.rows = std::max(0, datagrams - (result.ended ? 2 : 1));  // less "begin" and "end"
  return result;
}

TimedFloor timed_floor(int port, int& tag, int rows) {
  TimedFloor floor;
  for (int run = 0; run < 3; ++run) {
    if (run > 0) ++floor.repeats;
    const auto start = std::chrono::steady_clock::now();
    // tag++ also advances the caller's tag, so no later request reuses it.
    floor.result = floor_fetch(port, tag++, 8 * 1024 * 1024);
    floor.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (floor.whole(rows)) break;
  }
  return floor;
}

}  // namespace bench

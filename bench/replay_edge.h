// A stand-in edge as fast as the socket: it records one answer of the
// simulator and replays it, with each request's own tag, back to back
// through sendmmsg. The simulator builds every answer afresh (a JSON text
// per row) before it sends, which makes it the slower side of a fetch; a
// floor measured against it is the simulator's pace, not the socket's.
// Linux sockets.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// The datagrams of one "edges" answer from the edge on 127.0.0.1:port
// ("begin", the rows, "end"), received into a large buffer. Throws when
// "end" does not arrive within 1 s.
std::vector<std::string> record_answer(int port);

// A "supernodes" answer of two supernodes, the first in use, with the tag
// that record_answer gives: for a ReplayEdge's others.
std::vector<std::string> supernodes_answer();

class ReplayEdge {
 public:
  // Serves the recorded answer to every request on a free port of
  // 127.0.0.1 until destroyed; a request whose command line is a key of
  // others gets that answer instead (datagrams with the tag 777, as
  // record_answer gives them).
  explicit ReplayEdge(const std::vector<std::string>& answer,
                      const std::map<std::string, std::vector<std::string>>& others = {});
  ~ReplayEdge();
  ReplayEdge(const ReplayEdge&) = delete;
  ReplayEdge& operator=(const ReplayEdge&) = delete;

  int port() const { return port_; }

  // More answers to "edges": serve(i) picks the one every request gets
  // from then on (0, the first, at start), or, with alternate(), each
  // request gets the next in turn.
  void add_answer(const std::vector<std::string>& answer);
  void serve_answer(std::size_t i) { chosen_ = i; }
  void alternate(bool on) { alternate_ = on; }
  // CPU time the edge's thread has spent replying, in ms.
  double cpu_ms() const { return cpu_us_ / 1000.0; }

 private:
  // A datagram split around its tag's text: head + tag + tail.
  struct Template {
    std::string head, tail;
  };
  static std::vector<Template> templates_of(const std::vector<std::string>& answer);
  void serve();
  void reply(const std::vector<Template>& answer, const std::string& tag, const void* to,
             unsigned to_len);

  std::vector<std::vector<Template>> answers_;
  std::atomic<std::size_t> chosen_{0};
  std::atomic<bool> alternate_{false};
  std::atomic<long long> cpu_us_{0};
  std::map<std::string, std::vector<Template>> others_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace bench

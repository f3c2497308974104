/*
 * Records one "edges" answer as datagrams, splits each around its tag into a head and a tail, and
 * replays copies from a thread of its own. The constructor turns every answer into templates,
 * binds a kernel-chosen loopback port and starts serve(). serve() parses each request's tag and
 * command line and picks an answer. reply() then rebuilds every datagram with the caller's tag and
 * sends them in batches through sendmmsg. chosen_, alternate_, cpu_us_ and stop_ are atomics
 * shared with the caller, while answers_ and others_ are read by the thread without a lock.
 */
#include "replay_edge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "floor_fetch.h"

namespace bench {

namespace {

constexpr int kRecordTag = 777;
constexpr unsigned kBatch = 64;  // datagrams per sendmmsg

sockaddr_in loopback(int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
  return sa;
}

// Both options are set without checking their result. The timeout is split into seconds and
// microseconds, so 50 ms gives {0, 50000} and 1500 ms gives {1, 500000}.
int udp_socket(int receive_buffer, int timeout_ms) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) throw std::runtime_error("replay edge: no socket");
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

}  // namespace

std::vector<std::string> record_answer(int port) {
  std::vector<std::string> answer;
  if (!floor_fetch(port, kRecordTag, 8 * 1024 * 1024, &answer).ended) {
    throw std::runtime_error("replay edge: the simulator's answer did not end within 1 s");
  }
  return answer;
}

std::vector<std::string> supernodes_answer() {
  using nlohmann::json;
  const std::string tag = std::to_string(kRecordTag);
  std::vector<std::string> out = {json{{"_tag", tag}, {"_type", "begin"}}.dump()};
  for (int i = 1; i <= 2; ++i) {
    out.push_back(json{{"_tag", tag}, {"_type", "row"}, {"version", "3.1.1"}, {"current", i == 1 ? 1 : 0},
                       {"macaddr", "02:5A:11:90:3E:0" + std::to_string(i)},
                       {"sockaddr", "198.51.100." + std::to_string(i) + ":7654"},
                       {"uptime", 1834207}, {"last_seen", 1765839250}}
                      .dump());
  }
  out.push_back(json{{"_tag", tag}, {"_type", "end"}}.dump());
  return out;
}

std::vector<ReplayEdge::Template> ReplayEdge::templates_of(const std::vector<std::string>& answer) {
  // nlohmann's dump() without indent writes no spaces, so a recorded datagram holds this exact
  // text. A datagram recorded with any other tag is refused below.
  const std::string tag_text = "\"_tag\":\"" + std::to_string(kRecordTag) + "\"";
  std::vector<Template> out;
  for (const std::string& d : answer) {
    const size_t at = d.find(tag_text);
    if (at == std::string::npos) throw std::runtime_error("replay edge: a datagram without its tag");
    const size_t value = at + std::strlen("\"_tag\":\"");
    // The head ends just after the value's opening quote and the tail starts at its closing quote.
    // So head + "12" + tail is the same datagram answering tag "12".
    out.push_back({d.substr(0, value), d.substr(value + std::to_string(kRecordTag).size())});
  }
  return out;
}

ReplayEdge::ReplayEdge(const std::vector<std::string>& answer,
                       const std::map<std::string, std::vector<std::string>>& others)
    : answers_{templates_of(answer)} {
  for (const auto& [cmdline, other] : others) others_[cmdline] = templates_of(other);
  // The 50 ms receive timeout bounds how long serve() blocks, and so how long the destructor's
  // join waits after stop_ is set.
  fd_ = udp_socket(1 << 20, 50);
  sockaddr_in sa = loopback(0);
  if (bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd_);
    throw std::runtime_error("replay edge: cannot bind");
  }
  socklen_t len = sizeof sa;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  // The thread starts last, once fd_, port_ and every template are in place, since serve() reads
  // them all.
  thread_ = std::thread([this] { serve(); });
}

void ReplayEdge::add_answer(const std::vector<std::string>& answer) {
  // Before any request: the edge's thread only reads the list.
  answers_.push_back(templates_of(answer));
}

// The socket is closed only after the join, so recvfrom never runs on a closed or reused
// descriptor.
ReplayEdge::~ReplayEdge() {
  stop_ = true;
  thread_.join();
  close(fd_);
}

void ReplayEdge::serve() {
  char buf[2048];
  while (!stop_) {
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    ssize_t n = recvfrom(fd_, buf, sizeof buf - 1, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n <= 0) continue;  // the timeout, so that stop_ is seen
    // "r TAG edges" (or "r TAG:1:KEY edges"): the tag is the second word up
    // to a colon.
    const std::string request(buf, static_cast<size_t>(n));
    // For "r 12:1:K edges", start is 1 and end is the colon at 4, so the tag is "12". cmdline is
    // the space before "edges", which is then looked up in others_.
    const size_t start = request.find(' ');
    if (start == std::string::npos) continue;
    const size_t end = request.find_first_of(" :", start + 1);
    const size_t cmdline = request.find(' ', start + 1);
    const auto other = cmdline == std::string::npos ? others_.end()
                                                    : others_.find(request.substr(cmdline + 1));
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    // The index wraps, so with three answers a chosen_ of 4 serves answer 1. Alternation only
    // advances on requests served from answers_, not on requests for others.
    std::size_t chosen = chosen_ % answers_.size();
    if (other == others_.end() && alternate_) chosen_ = chosen + 1;
    reply(other == others_.end() ? answers_[chosen] : other->second,
          request.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1),
          &from, from_len);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    // Only the span around reply() is counted, so time spent waiting in recvfrom does not show in
    // cpu_ms().
    cpu_us_ += (t1.tv_sec - t0.tv_sec) * 1000000LL + (t1.tv_nsec - t0.tv_nsec) / 1000;
  }
}

void ReplayEdge::reply(const std::vector<Template>& answer, const std::string& tag, const void* to,
                       unsigned to_len) {
  // These strings are reused from batch to batch; assign() keeps their capacity, so later batches
  // reuse the same buffers.
  std::vector<std::string> batch(kBatch);
  mmsghdr headers[kBatch];
  iovec iov[kBatch];
  for (size_t first = 0; first < answer.size(); first += kBatch) {
    const unsigned count = static_cast<unsigned>(std::min<size_t>(kBatch, answer.size() - first));
    for (unsigned i = 0; i < count; ++i) {
      const Template& t = answer[first + i];
      batch[i].assign(t.head).append(tag).append(t.tail);
      iov[i] = {batch[i].data(), batch[i].size()};
      headers[i] = {};
      headers[i].msg_hdr.msg_name = const_cast<void*>(to);
      headers[i].msg_hdr.msg_namelen = to_len;
      headers[i].msg_hdr.msg_iov = &iov[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
    // sendmmsg may take fewer datagrams than asked, so sending resumes from the first one not yet
    // sent. A failure drops the rest of the whole answer.
    for (unsigned sent = 0; sent < count;) {
      int n = sendmmsg(fd_, headers + sent, count - sent, 0);
      if (n <= 0) return;  // the client went away
      sent += static_cast<unsigned>(n);
    }
  }
}

}  // namespace bench

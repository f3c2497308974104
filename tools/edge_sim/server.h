// The simulated edge's management port: one UDP socket on 127.0.0.1 that
// answers requests and feeds subscribers, plus a second socket from which
// the foreign-copy fault sends.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "commands.h"
#include "faults.h"
#include "settings.h"
#include "udp_socket.h"

namespace edge_sim {

using Log = std::function<void(const std::string&)>;

class Server {
 public:
  // Binds 127.0.0.1:settings.port; throws SimError when the port is taken.
  // With --verbose, log receives one line per request and per socket
  // error; it never sees the key.
  Server(const Settings& settings, EdgeState state, Log log);

  int port() const;

  // Serves until stop becomes non-zero (set by a signal handler); checks
  // it at least every 100 ms and between the datagrams of an answer.
  void run(const volatile std::sig_atomic_t& stop);

 private:
  struct Endpoint {
    std::string address;
    int port = 0;
  };
  struct Subscriber {
    Endpoint to;
    std::string tag;
    std::string topic;
  };

  void handle(const netcat::detail::Datagram& request);
  void answer(const Endpoint& to, Answer answer, FaultPlan plan);
  void subscribe(const Endpoint& to, const Request& req);
  void send_events();
  // Sends unless --drop discards it; false when the system refused it.
  bool send(netcat::detail::UdpSocket& via, const Endpoint& to, const std::string& bytes);
  // Sends datagrams in order with --row-delay-us between them; stops early
  // on a stop request or a send the system refuses.
  void send_all(netcat::detail::UdpSocket& via, const Endpoint& to,
                const std::vector<std::string>& datagrams);
  // "begin", then the rows again and again until a stop request or the
  // client has gone (the system refuses sends to its port).
  void send_endless(const Endpoint& to, const std::vector<std::string>& datagrams);
  void note(const std::string& line) const {
    if (settings_.verbose) log_(line);
  }
  bool stopping() const { return stop_ && *stop_; }

  Settings settings_;
  EdgeState state_;
  Log log_;
  netcat::detail::UdpSocket sock_;
  netcat::detail::UdpSocket foreign_;
  std::mt19937_64 drop_rng_;
  std::mt19937_64 chaos_rng_;
  std::vector<std::string> previous_;  // the last answer sent, for --late-copy
  std::vector<Subscriber> subscribers_;
  std::chrono::steady_clock::time_point next_event_;
  unsigned long events_sent_ = 0;
  unsigned long refusals_ = 0;  // sends the system refused, stale ones included
  const volatile std::sig_atomic_t* stop_ = nullptr;
};

}  // namespace edge_sim

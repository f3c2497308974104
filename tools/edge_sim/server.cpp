#include "server.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "netcat.h"
#include "sim_error.h"

namespace edge_sim {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kAddress = "127.0.0.1";
// Longest wait for a request before looking at the stop flag again.
constexpr milliseconds kStopCheck{100};
// A subscriber that is gone is never told; older ones make room.
constexpr size_t kMaxSubscribers = 32;

std::uint64_t seed_of(const Settings& s) {
  return s.seed ? *s.seed : std::random_device{}();
}

std::int64_t unix_now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The log line of a request: sender, type, tag, command line; the key is
// only said to be there.
std::string describe(const std::string& sender, const Request& req) {
  std::string line = sender + " " + req.type + " tag " + req.tag;
  if (req.key) line += " (with key)";
  line += ": " + req.command;
  if (!req.args.empty()) line += " " + req.args;
  return line;
}

}  // namespace

Server::Server(const Settings& settings, EdgeState state, Log log)
    : settings_(settings),
      state_(std::move(state)),
      log_(std::move(log)),
      drop_rng_(seed_of(settings)),
      chaos_rng_(drop_rng_() ^ 0x9E3779B97F4A7C15ULL) {
  try {
    sock_.bind(kAddress, settings.port);
  } catch (const netcat::SocketError& e) {
    throw SimError(std::string(e.what()) + " (is an edge or another simulator using the port?)");
  }
  foreign_.bind(kAddress, 0);
}

int Server::port() const { return sock_.local_port(); }

void Server::run(const volatile std::sig_atomic_t& stop) {
  stop_ = &stop;
  next_event_ = SteadyClock::now() + milliseconds(state_.event_interval_ms);
  while (!stopping()) {
    const auto until_event = std::chrono::duration_cast<milliseconds>(next_event_ - SteadyClock::now());
    sock_.set_receive_timeout_ms(std::clamp(until_event, milliseconds(1), kStopCheck).count());
    try {
      handle(sock_.receive());
    } catch (const netcat::Timeout&) {
    } catch (const netcat::SocketError& e) {
      // Mostly "port unreachable" from a client that went away; it says
      // nothing about this socket.
      sock_.clear_stale_errors();
      note(std::string("ignored: ") + e.what());
    }
    if (SteadyClock::now() >= next_event_) {
      send_events();
      // After a long answer, carry on from now rather than send a burst of
      // overdue events.
      next_event_ = std::max(next_event_ + milliseconds(state_.event_interval_ms),
                             SteadyClock::now());
    }
  }
}

void Server::handle(const netcat::detail::Datagram& d) {
  const Endpoint from{d.sender_address, d.sender_port};
  const std::string sender = from.address + ":" + std::to_string(from.port);
  FaultPlan plan = fixed_plan(settings_);
  if (settings_.chaos) add_chaos(plan, chaos_rng_);
  Request req;
  try {
    req = parse_request(d.bytes);
  } catch (const BadRequest& e) {
    note(sender + " unreadable request: " + e.what());
    answer(from, error_answer(e.tag(), e.what()), plan);
    return;
  }
  note(describe(sender, req) + (settings_.chaos ? " [fault: " + fault_label(plan) + "]" : ""));
  Answer a = respond(state_, req, unix_now());
  if (a.kind == Answer::Kind::subscribed && !plan.silent && !plan.error) subscribe(from, req);
  answer(from, std::move(a), plan);
}

void Server::answer(const Endpoint& to, Answer a, FaultPlan plan) {
  if (plan.silent) return;
  a = bend(std::move(a), plan, chaos_rng_);
  if (settings_.delay_ms > 0) std::this_thread::sleep_for(milliseconds(settings_.delay_ms));
  if (plan.late_copy) send_all(sock_, to, previous_);
  for (int i = 0; i < plan.replacing; ++i) send(sock_, to, reply(a.tag, "replacing"));
  if (plan.oversize) send(sock_, to, oversize_datagram(a.tag));
  if (plan.malformed) send(sock_, to, malformed_datagram(a.tag));
  if (plan.foreign) send_all(foreign_, to, a.datagrams);
  if (plan.endless && a.kind == Answer::Kind::rows) {
    send_endless(to, a.datagrams);
  } else {
    send_all(sock_, to, a.datagrams);
  }
  previous_ = std::move(a.datagrams);
}

void Server::subscribe(const Endpoint& to, const Request& req) {
  auto same = [&](const Subscriber& s) {
    return s.to.address == to.address && s.to.port == to.port && s.topic == req.command;
  };
  subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(), same),
                     subscribers_.end());
  if (subscribers_.size() == kMaxSubscribers) subscribers_.erase(subscribers_.begin());
  subscribers_.push_back(Subscriber{to, req.tag, req.command});
}

void Server::send_events() {
  if (subscribers_.empty()) return;
  static const char* const kActions[] = {"online", "offline"};
  nlohmann::ordered_json event{{"event", "peer"}, {"action", kActions[events_sent_ % 2]}};
  if (!state_.peers.empty()) {
    // Walk the peers so that each goes offline one tick after it came online.
    const PeerRow& p = state_.peers[(events_sent_ / 2) % state_.peers.size()];
    event["desc"] = p.desc;
    event["macaddr"] = p.macaddr;
    event["sockaddr"] = p.sockaddr;
  }
  ++events_sent_;
  std::vector<Subscriber> kept;
  for (const Subscriber& s : subscribers_) {
    nlohmann::ordered_json e{{"_tag", s.tag}, {"_type", "event"}};
    e.update(event);
    e["event"] = s.topic;
    std::string bytes = json_text(e);
    if (bytes.size() > kMaxReply) {  // a peer with a huge name from a rows file
      e.erase("desc");
      bytes = json_text(e);
    }
    // A subscriber whose port is closed is dropped on the second refusal.
    if (send(sock_, s.to, bytes)) kept.push_back(s);
  }
  subscribers_ = std::move(kept);
}

bool Server::send(netcat::detail::UdpSocket& via, const Endpoint& to, const std::string& bytes) {
  if (settings_.drop > 0 && std::bernoulli_distribution(settings_.drop)(drop_rng_)) return true;
  for (int attempt = 0;; ++attempt) {
    try {
      via.send_to(to.address, to.port, bytes);
      return true;
    } catch (const netcat::SocketError& e) {
      // The first refusal may be a stale "port unreachable" of an earlier
      // client; only a second one is about this destination.
      ++refusals_;
      via.clear_stale_errors();
      if (attempt == 1) {
        note(std::string("send failed: ") + e.what());
        return false;
      }
    }
  }
}

void Server::send_all(netcat::detail::UdpSocket& via, const Endpoint& to,
                      const std::vector<std::string>& datagrams) {
  for (size_t i = 0; i < datagrams.size(); ++i) {
    if (stopping()) return;
    if (i > 0 && settings_.row_delay_us > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(settings_.row_delay_us));
    }
    if (!send(via, to, datagrams[i])) return;
  }
}

void Server::send_endless(const Endpoint& to, const std::vector<std::string>& datagrams) {
  // datagrams are "begin", the rows, "end"; without rows only "begin" goes.
  if (!send(sock_, to, datagrams.front())) return;
  // A send to a closed port succeeds, and the next one is refused; the
  // retry after it succeeds again. Two refusals, one maybe stale, mean the
  // client has gone.
  const unsigned long refused_before = refusals_;
  const size_t rows = datagrams.size() - 2;
  for (size_t i = 0; rows > 0 && !stopping() && refusals_ - refused_before < 2;
       i = (i + 1) % rows) {
    if (settings_.row_delay_us > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(settings_.row_delay_us));
    }
    if (!send(sock_, to, datagrams[1 + i])) return;
  }
}

}  // namespace edge_sim

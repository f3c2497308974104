// The management client: request datagrams with rotating tags, and the
// receive side that feeds reply collection.
#include <algorithm>
#include <cstdlib>

#include "free_memory.h"
#include "netcat/key_guard.h"
#include "netcat.h"
#include "netcat/row.h"
#include "reply.h"
#include "udp_socket.h"

namespace netcat {
namespace {

constexpr long long kReplyTimeoutMs = 1000;
constexpr long long kEventTimeoutMs = 3600LL * 1000;
// The edge sends an answer's rows back to back. At about 1.25 KiB of kernel
// buffer per small datagram, the usual 208 KiB default holds only ~160 of
// them; ask for room for thousands (the system caps it at its maximum).
constexpr int kReceiveBuffer = 8 * 1024 * 1024;
// A read whose answer lost datagrams in the kernel is asked again this many
// times in all; a write or a subscription is never repeated.
constexpr int kReadAttempts = 3;
// How many datagrams are handed to reply collection between two takings of
// what waits in the system's buffer.
constexpr unsigned kDrainEvery = 16;
// With a cancel flag, the socket wait is cut into slices this long so that
// the flag is seen while the edge is silent.
constexpr long long kCancelPollMs = 100;

[[noreturn]] void reply_timeout() {
  throw Timeout("timed out waiting for a reply from the edge");
}

std::string endpoint(const JsonUDP& client) {
  return client.address + ":" + std::to_string(client.port);
}

// Runs one exchange with the edge; a refused or unreachable port and a
// timeout are reported with the address and port they concern. What the
// user can do about a failure is for the program to say, by its type.
template <typename Exchange>
auto with_endpoint(const JsonUDP& client, const char* awaited, Exchange&& exchange) {
  try {
    return exchange();
  } catch (const Unreachable& e) {
    throw Unreachable("cannot reach the edge on " + endpoint(client) + ": " + e.what());
  } catch (const Timeout&) {
    throw Timeout(std::string("timed out waiting for ") + awaited + " from the edge on " +
                  endpoint(client));
  }
}

// Keeps the rows a call hands on, as Rows, for the calls that return them.
struct KeptRows {
  Rows rows;

  RowVisitor keep() {
    return [this](const simdjson::dom::object& row) { rows.push_back(to_row(row)); };
  }
  CallOutcome outcome(CallOutcome outcome) {
    if (!outcome.subscribed) outcome.rows = std::move(rows);
    return outcome;
  }
};

// The first control character of text (C0, DEL, or C1 in UTF-8) as a
// visible escape, or nothing.
std::optional<std::string> first_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return one_line(text.substr(i, 1));
    // 0xC2 is always a lead byte; with 0x80..0x9F it encodes U+0080..U+009F.
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return one_line(text.substr(i, 2));
    }
  }
  return std::nullopt;
}

}  // namespace

void check_key(std::string_view key) {
  const char* const rule = "; a key can hold neither blanks nor control characters";
  if (key.find(' ') != std::string_view::npos) throw Failure(std::string("key holds a blank") + rule);
  if (auto c = first_control(key)) throw Failure("key holds the control character " + *c + rule);
}

void check_cmdline(std::string_view cmdline) {
  if (auto c = first_control(cmdline)) {
    throw Failure("command line holds the control character " + *c +
                  "; a command and its arguments can hold no control characters");
  }
}

int parse_port(std::string_view text, PortZero zero) {
  const std::string quoted = "'" + one_line(text) + "'";
  const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  if (first == text.size() || text.find_first_not_of("0123456789", first) != std::string_view::npos) {
    throw BadPort("invalid integer value " + quoted, false);
  }
  // Digits past the fifth (leading zeros aside) make no port: they are
  // never summed, so no text overflows.
  const std::size_t significant = text.find_first_not_of('0', first);
  long port = 0;
  if (significant != std::string_view::npos && text.size() - significant <= 5) {
    for (std::size_t i = significant; i < text.size(); ++i) port = port * 10 + (text[i] - '0');
  } else if (significant != std::string_view::npos) {
    port = 65536;
  }
  if (first == 1 && port != 0) port = -port;
  const long lowest = zero == PortZero::any_free ? 0 : 1;
  if (port < lowest || port > 65535) {
    throw BadPort("port " + one_line(text) + " is not a UDP port number (1 to 65535)", true);
  }
  return static_cast<int>(port);
}

std::optional<std::string> environment_key() {
  const char* key = std::getenv("TOLVEXA_KEY");
  if (key == nullptr || *key == '\0') return std::nullopt;
  return std::string(key);
}

JsonUDP::JsonUDP(int port_)
    : port(port_),
      sock(std::make_unique<detail::UdpSocket>(kReceiveBuffer)),
      decoder_(std::make_unique<ReplyDecoder>()),
      wait_ms_(kReplyTimeoutMs) {}

JsonUDP::~JsonUDP() = default;

std::string JsonUDP::_next_tag() {
  std::string text = std::to_string(tag);
  tag = (tag + 1) % 1000;
  return text;
}

std::pair<std::string, std::string> JsonUDP::_cmdstr(char msgtype, const std::string& cmdline) {
  // A refused request takes no tag, as nothing is sent.
  if (key) check_key(*key);
  check_cmdline(cmdline);
  std::string t = _next_tag();
  // Made in one buffer, so that no copy of the key is left in memory given
  // back by a string that grew; the caller wipes it after sending.
  std::string request;
  request.reserve(2 + t.size() + (key ? 3 + key->size() : 0) + 1 + cmdline.size());
  request.append(1, msgtype).append(" ").append(t);
  if (key) request.append(":1:").append(*key);
  request.append(" ").append(cmdline);
  return {t, std::move(request)};
}

JsonUDP::Clock::time_point JsonUDP::call_limit_from_now() const {
  return Clock::now() + std::chrono::milliseconds(call_limit_ms);
}

CallOutcome JsonUDP::_call(char msgtype, const std::string& cmdline, const RowVisitor& each_row) {
  return call_until(msgtype, cmdline, each_row, call_limit_from_now());
}

CallOutcome JsonUDP::call_until(char msgtype, const std::string& cmdline,
                                const RowVisitor& each_row, Clock::time_point limit) {
  check_cancelled();
  if (!each_row) {
    KeptRows kept;
    return kept.outcome(call_until(msgtype, cmdline, kept.keep(), limit));
  }
  // Named variables, not structured bindings: C++17 lets no lambda capture
  // a binding.
  auto tagged = _cmdstr(msgtype, cmdline);
  const std::string& t = tagged.first;
  const std::string& request = tagged.second;
  // The request holds the key.
  struct Wiped {
    std::string& text;
    ~Wiped() { wipe(text); }
  } wiped{tagged.second};
  connect();
  // A "port unreachable" left over from an earlier send must not fail this
  // call; one caused by this request still does.
  sock->clear_stale_errors();
  drops_seen_ = sock->drop_count();
  // Outside a call nothing is bounded but the wait for each datagram.
  struct CallBound {
    Clock::time_point& deadline;
    CallBound(Clock::time_point& d, Clock::time_point limit) : deadline(d) { deadline = limit; }
    ~CallBound() { deadline = Clock::time_point::max(); }
  } bound(call_deadline_, limit);
  return with_endpoint(*this, "a reply", [&] {
    sock->send(request);
    try {
      try {
        CallOutcome outcome = _rx(t, each_row);
        sock->check_drops(drops_seen_);
        return outcome;
      } catch (const Timeout&) {
        // An answer whose last datagrams were all dropped, "end" included,
        // ends in a timeout; the drops are the better explanation.
        sock->check_drops(drops_seen_);
        throw;
      }
    } catch (const Failure&) {
      // What the call took from the socket and left unused can only be the
      // rest of its own answer or older replies, which the next call would
      // skip; an answer that never ended would otherwise hold it. Its rows
      // may have taken hundreds of MiB, which a window that runs all day
      // should give back.
      sock->queue().clear();
      current_ = {};
      deferred_error_ = nullptr;
      detail::release_free_memory();
      throw;
    }
  });
}

CallOutcome JsonUDP::_rx(const std::string& t, const RowVisitor& each_row) {
  if (!each_row) {
    KeptRows kept;
    return kept.outcome(_rx(t, kept.keep()));
  }
  restart_wait();
  return collect_rows(
      t, [this] { return next_datagram(); }, *decoder_,
      [&](const simdjson::dom::object& row) {
        if (debug && debug_sink) debug_sink(compact_json(to_row(row)));
        each_row(row);
      },
      [this] { restart_wait(); });
}

CallOutcome JsonUDP::read(const std::string& cmdline) {
  KeptRows kept;
  return kept.outcome(read(cmdline, kept.keep(), [&] { kept.rows.clear(); }));
}

CallOutcome JsonUDP::read(const std::string& cmdline, const RowVisitor& each_row,
                          const std::function<void()>& restart) {
  // One bound for every attempt: the caller waits no longer for a read
  // asked again.
  const Clock::time_point limit = call_limit_from_now();
  for (int attempt = 1;; ++attempt) {
    try {
      if (attempt > 1) restart();
      return call_until('r', cmdline, each_row, limit);
    } catch (const DatagramsDropped& e) {
      if (attempt == kReadAttempts) {
        throw DatagramsDropped(std::to_string(kReadAttempts) + " attempts failed; in the last, " +
                               e.what());
      }
    }
  }
}

CallOutcome JsonUDP::write(const std::string& cmdline) { return _call('w', cmdline); }
CallOutcome JsonUDP::sub(const std::string& cmdline) { return _call('s', cmdline); }

Row JsonUDP::readevent() {
  wait_ms_ = kEventTimeoutMs;
  restart_wait();
  return with_endpoint(*this, "an event", [this] {
    const Reply& r = decoder_->decode(next_datagram());
    // Events dropped since the last call or event are lost for good.
    sock->check_drops(drops_seen_);
    const std::string type = r.type();
    if (type != "event") {
      throw ProtocolError("expected an \"event\" from the edge, got \"" + type + "\"");
    }
    return to_row(r.object());
  });
}

void JsonUDP::connect() {
  if (connected_port_ == port) return;
  sock->connect(address, port);
  connected_port_ = port;
}

void JsonUDP::restart_wait() { deadline_ = Clock::now() + std::chrono::milliseconds(wait_ms_); }

void JsonUDP::call_too_long() const {
  const std::string limit = call_limit_ms % 1000 == 0
                                ? std::to_string(call_limit_ms / 1000) + " s"
                                : std::to_string(call_limit_ms) + " ms";
  throw CallTooLong("the edge on " + endpoint(*this) + " did not finish its answer within " +
                    limit + " (the limit of one call)");
}

void JsonUDP::check_cancelled() const {
  if (cancel && cancel->load(std::memory_order_relaxed)) throw Cancelled("the call was cancelled");
}

std::string_view JsonUDP::next_datagram() {
  detail::DatagramQueue& queue = sock->queue();
  for (;;) {
    check_cancelled();
    const Clock::time_point now = Clock::now();
    const bool late = now >= deadline_ || now >= call_deadline_;
    if (!late) {
      cut_off_ = false;
    } else if (!cut_off_) {
      // A deadline has passed, yet what arrived before it still counts: the
      // client may be the one that was late (stopped by a signal, swapped
      // out, or busy with earlier rows), not the edge. What the system
      // holds now is taken once and handed out; nothing that comes later
      // is, so an edge that keeps sending cannot hold the call.
      cut_off_ = true;
      drain(true);
    }
    if (!queue.empty()) {
      // A reader slower than the edge (the window formats every row) would
      // let a burst overflow the system's buffer: every few datagrams, when
      // a quarter of that buffer is taken, datagrams are taken into the
      // process until it is less. A few datagrams' worth of reading is far
      // less than the rest of the buffer holds. The rest of a burst waits
      // in the system's buffer, so the process never holds much of it.
      if (!cut_off_ && ++handed_since_drain_ == kDrainEvery) {
        handed_since_drain_ = 0;
        drain(false);
      }
      const detail::DatagramView d = queue.front();
      queue.pop();
      // The socket delivers only the edge's datagrams once connected; the
      // sender is checked all the same.
      if (!sock->from_peer(d)) continue;
      if (d.length > d.bytes.size()) refuse_too_long(d.length);
      current_ = d.bytes;
      return current_;
    }
    if (deferred_error_) {
      std::exception_ptr error = deferred_error_;
      deferred_error_ = nullptr;
      std::rethrow_exception(error);
    }
    if (late) {
      if (now >= call_deadline_) call_too_long();
      reply_timeout();
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline_, call_deadline_) - now);
    const long long wait_ms = cancel ? std::min<long long>(left.count(), kCancelPollMs) : left.count();
    if (wait_ms != socket_wait_ms_) {
      sock->set_receive_timeout_ms(wait_ms);
      socket_wait_ms_ = wait_ms;
    }
    try {
      sock->take(true);
    } catch (const Timeout&) {
      continue;  // the wait, or one slice of it, is over; the deadlines decide
    }
  }
}

void JsonUDP::drain(bool all) {
  if (deferred_error_) return;
  detail::DatagramQueue& queue = sock->queue();
  try {
    // Past the limit the system's buffer takes the rest; whatever it drops
    // is counted and fails the call.
    // An edge that sends without end can keep the system's buffer from ever
    // running dry, so the cancel flag is looked at here as well.
    while (queue.bytes() < kMaxAnswerBytes && (all || sock->backlog_high()) && sock->take(false)) {
      check_cancelled();
    }
  } catch (const SocketError&) {
    deferred_error_ = std::current_exception();
  }
}

JsonUDP& ManagerRPC() {
  static JsonUDP client(5644);
  return client;
}

CallOutcome get_edges() { return ManagerRPC().read("edges"); }
CallOutcome get_supernodes() { return ManagerRPC().read("supernodes"); }

}  // namespace netcat

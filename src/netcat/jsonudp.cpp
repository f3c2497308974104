// The management client: request datagrams with rotating tags, and the
// receive side that feeds reply collection.
#include "netcat.h"
#include "receive_buffer.h"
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

// The edge's answer to a request without its management password, or with
// a wrong one.
constexpr char kBadauth[] = "Error: badauth";

// The lines added under the failures a user can put right. The first line
// stays what the system or the edge said, so scripts that match it still do.
constexpr char kUnreachableHint[] =
    "The edge may not be running, or it may listen on another management port "
    "(give that port with -t PORT).";
constexpr char kBadauthHint[] =
    "The edge asks for its management password: give it with -k KEY or in the "
    "environment variable TOLVEXA_KEY.";

std::string endpoint(const JsonUDP& client) {
  return client.address + ":" + std::to_string(client.port);
}

// Runs one exchange with the edge; a refused or unreachable port and a
// timeout are reported with the address and port they concern, and a
// refused password with what to do about it.
template <typename Exchange>
auto explained(const JsonUDP& client, const char* awaited, Exchange&& exchange) {
  try {
    return exchange();
  } catch (const detail::Unreachable& e) {
    throw detail::Unreachable("cannot reach the edge on " + endpoint(client) + ": " + e.what() +
                              "\n" + kUnreachableHint);
  } catch (const Timeout&) {
    throw Timeout(std::string("timed out waiting for ") + awaited + " from the edge on " +
                  endpoint(client));
  } catch (const ProtocolError& e) {
    if (std::string_view(e.what()) != kBadauth) throw;
    throw ProtocolError(std::string(kBadauth) + "\n" + kBadauthHint);
  }
}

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

JsonUDP::JsonUDP(int port_)
    : port(port_), sock(std::make_unique<detail::UdpSocket>(kReceiveBuffer)) {
  sock->set_receive_timeout_ms(kReplyTimeoutMs);
}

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
  std::string options = key ? t + ":1:" + *key : t;
  return {t, std::string(1, msgtype) + " " + options + " " + cmdline};
}

CallOutcome JsonUDP::_call(char msgtype, const std::string& cmdline) {
  auto [t, request] = _cmdstr(msgtype, cmdline);
  // A "port unreachable" left over from an earlier send must not fail this
  // call; one caused by this request still does.
  sock->clear_stale_errors();
  return explained(*this, "a reply", [&] {
    sock->send_to(address, port, request);
    return _rx(t);
  });
}

CallOutcome JsonUDP::_rx(const std::string& t) {
  RowObserver observer;
  if (debug && debug_sink) {
    observer = [this](const Row& row) { debug_sink(compact_json(row)); };
  }
  return collect_reply(t, [this] { return next_datagram(); }, observer);
}

CallOutcome JsonUDP::read(const std::string& cmdline) { return _call('r', cmdline); }
CallOutcome JsonUDP::write(const std::string& cmdline) { return _call('w', cmdline); }
CallOutcome JsonUDP::sub(const std::string& cmdline) { return _call('s', cmdline); }

Row JsonUDP::readevent() {
  sock->set_receive_timeout_ms(kEventTimeoutMs);
  Reply r = explained(*this, "an event", [this] { return decode_reply(next_datagram()); });
  const std::string type = r.type();
  if (type != "event") {
    throw ProtocolError("expected an \"event\" from the edge, got \"" + type + "\"");
  }
  return std::move(r).payload();
}

std::string JsonUDP::next_datagram() {
  if (pending_head_ == pending_.size()) {
    pending_.clear();
    pending_head_ = 0;
    if (deferred_error_) {
      std::exception_ptr error = deferred_error_;
      deferred_error_ = nullptr;
      std::rethrow_exception(error);
    }
    for (;;) {
      detail::Datagram d = sock->receive();
      if (d.sender_address == address && d.sender_port == port) {
        pending_.push_back(std::move(d.bytes));
        break;
      }
    }
  }
  drain();
  return std::move(pending_[pending_head_++]);
}

void JsonUDP::drain() {
  if (deferred_error_) return;
  detail::Datagram d;
  try {
    while (sock->try_receive(d)) {
      if (d.sender_address == address && d.sender_port == port) {
        pending_.push_back(std::move(d.bytes));
      }
    }
  } catch (const SocketError&) {
    deferred_error_ = std::current_exception();
  }
}

int receive_buffer_bytes(const JsonUDP& client) { return client.sock->receive_buffer(); }
void limit_receive_buffer(JsonUDP& client, int bytes) { client.sock->set_receive_buffer(bytes); }

JsonUDP& ManagerRPC() {
  static JsonUDP client(5644);
  return client;
}

CallOutcome get_edges() { return ManagerRPC().read("edges"); }
CallOutcome get_supernodes() { return ManagerRPC().read("supernodes"); }

}  // namespace netcat

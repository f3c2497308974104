// The management client: request datagrams with rotating tags, and the
// receive side that feeds reply collection.
#include "netcat.h"
#include "receive_buffer.h"
#include "reply.h"
#include "reply_parser.h"
#include "udp_socket.h"

namespace netcat {
namespace {

constexpr long long kReplyTimeoutMs = 1000;
constexpr long long kEventTimeoutMs = 3600LL * 1000;
// The edge sends an answer's rows back to back. At about 1.25 KiB of kernel
// buffer per small datagram, the usual 208 KiB default holds only ~160 of
// them; ask for room for thousands (the system caps it at its maximum).
constexpr int kReceiveBuffer = 8 * 1024 * 1024;
// How many datagrams are handed to reply collection between two drains.
constexpr unsigned kDrainEvery = 16;

}  // namespace

JsonUDP::JsonUDP(int port_)
    : port(port_),
      sock(std::make_unique<detail::UdpSocket>(kReceiveBuffer)),
      parser_(std::make_unique<ReplyParser>()) {
  sock->set_receive_timeout_ms(kReplyTimeoutMs);
}

JsonUDP::~JsonUDP() = default;

std::string JsonUDP::_next_tag() {
  std::string text = std::to_string(tag);
  tag = (tag + 1) % 1000;
  return text;
}

std::pair<std::string, std::string> JsonUDP::_cmdstr(char msgtype, const std::string& cmdline) {
  std::string t = _next_tag();
  std::string options = key ? t + ":1:" + *key : t;
  return {t, std::string(1, msgtype) + " " + options + " " + cmdline};
}

CallOutcome JsonUDP::_call(char msgtype, const std::string& cmdline) {
  auto [t, request] = _cmdstr(msgtype, cmdline);
  send_request(request);
  return _rx(t);
}

CallOutcome JsonUDP::_call(char msgtype, const std::string& cmdline, const RowVisitor& each_row) {
  auto [t, request] = _cmdstr(msgtype, cmdline);
  send_request(request);
  return _rx(t, each_row);
}

void JsonUDP::send_request(const std::string& request) {
  // A "port unreachable" left over from an earlier send must not fail this
  // call; one caused by this request still does.
  sock->clear_stale_errors();
  sock->send_to(address, port, request);
}

CallOutcome JsonUDP::_rx(const std::string& t) {
  Rows rows;
  MemberOrder order;
  CallOutcome outcome = _rx(t, [&](const JsonView& row) { rows.push_back(row.to_json(&order)); });
  if (!outcome.subscribed) outcome.rows = std::move(rows);
  return outcome;
}

CallOutcome JsonUDP::_rx(const std::string& t, const RowVisitor& each_row) {
  return collect_rows(t, [this] { return next_datagram(); }, *parser_,
                      [&](const JsonView& row) {
                        if (debug && debug_sink) debug_sink(compact_json(row.to_json()));
                        each_row(row);
                      });
}

CallOutcome JsonUDP::read(const std::string& cmdline) { return _call('r', cmdline); }
CallOutcome JsonUDP::write(const std::string& cmdline) { return _call('w', cmdline); }
CallOutcome JsonUDP::sub(const std::string& cmdline) { return _call('s', cmdline); }

Row JsonUDP::readevent() {
  sock->set_receive_timeout_ms(kEventTimeoutMs);
  Reply r = decode_reply(next_datagram());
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
      std::string message = std::move(*deferred_error_);
      deferred_error_.reset();
      throw SocketError(message);
    }
    for (;;) {
      detail::Datagram d = sock->receive();
      if (d.sender_address == address && d.sender_port == port) {
        pending_.push_back(std::move(d.bytes));
        break;
      }
    }
  }
  // Every few datagrams, not for each: a parse keeps up with the edge's
  // sending, so a drain for each datagram would mostly find nothing and
  // cost a system call; a few datagrams' worth of parsing is far less than
  // the kernel buffer holds.
  if (++handed_since_drain_ == kDrainEvery) {
    handed_since_drain_ = 0;
    drain();
  }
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
  } catch (const SocketError& e) {
    deferred_error_ = e.what();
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

// UdpSocket over the platform's socket calls (socket_platform.h): the
// checks of addresses and ports, the wording of failures and the queue of
// datagrams received but not yet handed out are the same on every system.
#include "udp_socket.h"

#include <utility>

#include "socket_platform.h"

namespace netcat::detail {

[[noreturn]] void fail(const std::string& what, int err) {
  const std::string message = what + ": " + platform::error_text(err);
  if (platform::is_unreachable(err)) throw Unreachable(message);
  throw SocketError(message);
}

namespace {

platform::Endpoint make_endpoint(const std::string& address, int port) {
  if (port < 0 || port > 65535) {
    throw SocketError("port " + std::to_string(port) + " is not a UDP port number (0 to 65535)");
  }
  platform::Endpoint at;
  at.port = port;
  if (!platform::parse_ipv4(address, at.address)) {
    throw SocketError("'" + address + "' is not an IPv4 address");
  }
  return at;
}

std::string address_text(const std::string& address, int port) {
  return address + ":" + std::to_string(port);
}

}  // namespace

struct UdpSocket::Impl {
  platform::SocketPtr socket;
  std::string peer;   // "address:port" once connected, for messages
  platform::Endpoint peer_at;
  int requested = 0;  // receive buffer asked for, for messages
  // Datagrams taken from the system but not yet handed out: the rest of a
  // batch, or those met while clearing stale errors.
  DatagramQueue ready;

  bool receive(Datagram& out, bool wait) {
    if (ready.empty() && !platform::receive(*socket, ready, wait)) return false;
    const DatagramView d = ready.front();
    out.bytes.assign(d.bytes.data(), d.bytes.size());
    out.bytes.resize(d.length, '\0');
    out.sender_address = platform::ipv4_text(d.sender_address);
    out.sender_port = d.sender_port;
    ready.pop();
    return true;
  }

  void send(const platform::Endpoint* to, const std::string& bytes,
            const std::string& destination) {
    if (int err = platform::send(*socket, to, bytes)) fail("cannot send to " + destination, err);
  }
};

UdpSocket::UdpSocket(int receive_buffer) {
  platform::SocketPtr socket = platform::open();
  impl_ = new Impl;
  impl_->socket = std::move(socket);
  if (receive_buffer > 0) set_receive_buffer(receive_buffer);
}

UdpSocket::~UdpSocket() { delete impl_; }

void UdpSocket::bind(const std::string& address, int port) {
  const platform::Endpoint at = make_endpoint(address, port);
  if (int err = platform::bind(*impl_->socket, at)) {
    fail("cannot bind to " + address_text(address, port), err);
  }
}

void UdpSocket::connect(const std::string& address, int port) {
  const platform::Endpoint peer = make_endpoint(address, port);
  impl_->peer = address_text(address, port);
  impl_->peer_at = peer;
  if (int err = platform::connect(*impl_->socket, peer)) {
    fail("cannot connect to " + impl_->peer, err);
  }
}

int UdpSocket::local_port() const { return platform::local_port(*impl_->socket); }

void UdpSocket::set_receive_timeout_ms(long long ms) {
  if (int err = platform::set_receive_timeout_ms(*impl_->socket, ms)) {
    fail("cannot set the receive timeout", err);
  }
}

void UdpSocket::set_receive_buffer(int bytes) {
  // The system caps the request at its configured maximum; what it grants
  // is what we use.
  impl_->requested = bytes;
  platform::set_receive_buffer(*impl_->socket, bytes);
}

int UdpSocket::receive_buffer() const { return platform::receive_buffer(*impl_->socket); }

void UdpSocket::send_to(const std::string& address, int port, const std::string& bytes) {
  const platform::Endpoint to = make_endpoint(address, port);
  impl_->send(&to, bytes, address_text(address, port));
}

void UdpSocket::send(const std::string& bytes) { impl_->send(nullptr, bytes, impl_->peer); }

Datagram UdpSocket::receive() {
  Datagram d;
  impl_->receive(d, true);
  return d;
}

bool UdpSocket::try_receive(Datagram& out) { return impl_->receive(out, false); }

DatagramQueue& UdpSocket::queue() { return impl_->ready; }

bool UdpSocket::take(bool wait) { return platform::receive(*impl_->socket, impl_->ready, wait); }

bool UdpSocket::backlog_high() const { return platform::backlog_high(*impl_->socket); }

bool UdpSocket::from_peer(const DatagramView& datagram) const {
  return datagram.sender_address == impl_->peer_at.address &&
         datagram.sender_port == impl_->peer_at.port;
}

void UdpSocket::clear_stale_errors() { platform::clear_stale_errors(*impl_->socket, impl_->ready); }

std::uint32_t UdpSocket::drop_count() const { return platform::drop_count(*impl_->socket); }

void UdpSocket::check_drops(std::uint32_t since) const {
  const std::uint32_t dropped = drop_count() - since;  // the counter wraps
  if (dropped == 0) return;
  // Only Linux counts drops (elsewhere the count stays 0), so the advice is
  // Linux's.
  const int asked = impl_->requested > 0 ? impl_->requested : receive_buffer();
  throw DatagramsDropped(
      "the system dropped " + std::to_string(dropped) +
      " datagrams from the edge, so rows may be missing: the receive buffer it granted (" +
      std::to_string(receive_buffer()) + " bytes for the " + std::to_string(asked) +
      " asked) overflowed. Linux caps it at net.core.rmem_max; for large networks raise that: "
      "sysctl -w net.core.rmem_max=" + std::to_string(asked));
}

}  // namespace netcat::detail

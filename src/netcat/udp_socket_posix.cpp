// POSIX sockets behind udp_socket.h.
#include "udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "netcat.h"

namespace netcat::detail {
namespace {

// Room for the largest UDP payload, so an oversize datagram is received
// whole and can be recognised as too long instead of being cut.
constexpr size_t kReceiveRoom = 65536;

[[noreturn]] void fail(const std::string& what, int err) {
  throw SocketError(what + ": " + std::strerror(err));
}

sockaddr_in make_address(const std::string& address, int port) {
  if (port < 0 || port > 65535) {
    throw SocketError("port " + std::to_string(port) + " is not a UDP port number (0 to 65535)");
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    throw SocketError("'" + address + "' is not an IPv4 address");
  }
  return sa;
}

}  // namespace

struct UdpSocket::Impl {
  int fd = -1;
  std::string buffer = std::string(kReceiveRoom, '\0');

  // Reads one datagram with the given flags; returns false on EAGAIN when
  // non-blocking, throws Timeout on EAGAIN when blocking.
  bool receive(Datagram& out, int flags) {
    for (;;) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), flags,
                             reinterpret_cast<sockaddr*>(&from), &len);
      if (n >= 0) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        out.bytes.assign(buffer.data(), static_cast<size_t>(n));
        out.sender_address = text;
        out.sender_port = ntohs(from.sin_port);
        return true;
      }
      int err = errno;
      if (err == EINTR) continue;
      if (err == EAGAIN || err == EWOULDBLOCK) {
        if (flags & MSG_DONTWAIT) return false;
        throw Timeout("timed out waiting for a reply from the edge");
      }
      // A queued error (normally "Connection refused" for a port where
      // nothing listens) is returned once; its details stay in the error
      // queue, which is emptied so it does not hold receive buffer space.
      drain_error_queue();
      fail("receive failed", err);
    }
  }

  void drain_error_queue() {
#ifdef MSG_ERRQUEUE
    char data[512];
    char control[512];
    for (;;) {
      iovec iov{data, sizeof data};
      msghdr msg{};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      if (::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) break;
    }
#endif
  }
};

UdpSocket::UdpSocket(int receive_buffer) : impl_(new Impl) {
  impl_->fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (impl_->fd < 0) {
    int err = errno;
    delete impl_;
    fail("cannot create a UDP socket", err);
  }
#ifdef IP_RECVERR
  // Linux reports "port unreachable" on an unconnected socket only with
  // this option; without it a call to a stopped edge would wait for its
  // whole timeout instead of failing at once.
  int on = 1;
  ::setsockopt(impl_->fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
#endif
  if (receive_buffer > 0) set_receive_buffer(receive_buffer);
}

UdpSocket::~UdpSocket() {
  ::close(impl_->fd);
  delete impl_;
}

void UdpSocket::bind(const std::string& address, int port) {
  sockaddr_in sa = make_address(address, port);
  if (::bind(impl_->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    fail("cannot bind to " + address + ":" + std::to_string(port), errno);
  }
}

int UdpSocket::local_port() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(impl_->fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

void UdpSocket::set_receive_timeout_ms(long long ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  if (::setsockopt(impl_->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
    fail("cannot set the receive timeout", errno);
  }
}

void UdpSocket::set_receive_buffer(int bytes) {
  // The system caps the request at its configured maximum; what it grants
  // is what we use.
  ::setsockopt(impl_->fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int UdpSocket::receive_buffer() const {
  int bytes = 0;
  socklen_t len = sizeof bytes;
  ::getsockopt(impl_->fd, SOL_SOCKET, SO_RCVBUF, &bytes, &len);
  return bytes;
}

void UdpSocket::send_to(const std::string& address, int port, const std::string& bytes) {
  sockaddr_in sa = make_address(address, port);
  for (;;) {
    ssize_t n = ::sendto(impl_->fd, bytes.data(), bytes.size(), 0,
                         reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (n >= 0) return;
    if (errno == EINTR) continue;
    fail("cannot send to " + address + ":" + std::to_string(port), errno);
  }
}

Datagram UdpSocket::receive() {
  Datagram d;
  impl_->receive(d, 0);
  return d;
}

bool UdpSocket::try_receive(Datagram& out) { return impl_->receive(out, MSG_DONTWAIT); }

void UdpSocket::clear_stale_errors() {
  int err = 0;
  socklen_t len = sizeof err;
  ::getsockopt(impl_->fd, SOL_SOCKET, SO_ERROR, &err, &len);  // reading clears it
  impl_->drain_error_queue();
}

}  // namespace netcat::detail

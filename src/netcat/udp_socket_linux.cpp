// Linux sockets behind udp_socket.h (recvmmsg, IP_RECVERR and the error
// queue, SO_MEMINFO's drop count are Linux's).
#include "udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "netcat.h"

namespace netcat::detail {
namespace {

[[noreturn]] void fail(const std::string& what, int err) {
  const std::string message = what + ": " + std::strerror(err);
  if (err == ECONNREFUSED || err == EHOSTUNREACH || err == ENETUNREACH) throw Unreachable(message);
  throw SocketError(message);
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
  std::string peer;    // "address:port" once connected, for messages
  int requested = 0;   // receive buffer asked for, for messages

  // Datagrams are read in batches of up to kBatch per system call, so that
  // draining a burst costs far less than the edge spends sending it. Each
  // slot holds kSlot bytes, well over the protocol's limit; a longer
  // datagram is still recognised by its true length (MSG_TRUNC).
  static constexpr unsigned kBatch = 64;
  static constexpr size_t kSlot = 4096;
  std::vector<char> slots = std::vector<char>(kBatch * kSlot);
  sockaddr_in senders[kBatch];
  iovec iovs[kBatch];
  mmsghdr headers[kBatch];
  // Datagrams of the last batch not yet handed out.
  std::deque<Datagram> ready;

  // The last sender's address as text: a burst comes from one sender, so
  // inet_ntop runs once per burst rather than once per datagram.
  in_addr last_sender{};
  std::string last_sender_text;

  Impl() {
    for (unsigned i = 0; i < kBatch; ++i) {
      iovs[i] = iovec{slots.data() + i * kSlot, kSlot};
      headers[i] = mmsghdr{};
      headers[i].msg_hdr.msg_name = &senders[i];
      headers[i].msg_hdr.msg_iov = &iovs[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
  }

  // Fills `ready` with what the socket holds; returns false on EAGAIN when
  // non-blocking, throws Timeout on EAGAIN when blocking.
  bool fill(bool wait) {
    // The system shortens the address lengths of the slots it fills.
    for (unsigned i = 0; i < kBatch; ++i) headers[i].msg_hdr.msg_namelen = sizeof senders[i];
    // MSG_WAITFORONE: block (up to the receive timeout) for the first
    // datagram only, then take whatever else is already there.
    const int flags = MSG_TRUNC | (wait ? MSG_WAITFORONE : MSG_DONTWAIT);
    for (;;) {
      int n = ::recvmmsg(fd, headers, kBatch, flags, nullptr);
      if (n > 0) {
        for (int i = 0; i < n; ++i) ready.push_back(take(i));
        return true;
      }
      int err = errno;
      if (err == EINTR) continue;
      if (err == EAGAIN || err == EWOULDBLOCK) {
        if (!wait) return false;
        throw Timeout("timed out waiting for a reply from the edge");
      }
      // A queued error (normally "Connection refused" for a port where
      // nothing listens) is returned once; its details stay in the error
      // queue, which is emptied so it does not hold receive buffer space.
      drain_error_queue();
      fail("receive failed", err);
    }
  }

  Datagram take(int i) {
    Datagram d;
    const size_t length = headers[i].msg_len;  // the true length, by MSG_TRUNC
    const char* data = slots.data() + static_cast<size_t>(i) * kSlot;
    if (length <= kSlot) {
      d.bytes.assign(data, length);
    } else {
      // Only the first kSlot bytes were kept. The datagram keeps its true
      // length so that callers reject it as too long; it is never parsed.
      d.bytes.assign(length, '\0');
      d.bytes.replace(0, kSlot, data, kSlot);
    }
    if (last_sender_text.empty() || senders[i].sin_addr.s_addr != last_sender.s_addr) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &senders[i].sin_addr, text, sizeof text);
      last_sender = senders[i].sin_addr;
      last_sender_text = text;
    }
    d.sender_address = last_sender_text;
    d.sender_port = ntohs(senders[i].sin_port);
    return d;
  }

  bool receive(Datagram& out, bool wait) {
    if (ready.empty() && !fill(wait)) return false;
    out = std::move(ready.front());
    ready.pop_front();
    return true;
  }

  // Sends to `to`, or to the connected peer when it is null.
  void send(const sockaddr_in* to, const std::string& bytes, const std::string& destination) {
    for (;;) {
      ssize_t n = ::sendto(fd, bytes.data(), bytes.size(), 0,
                           reinterpret_cast<const sockaddr*>(to), to ? sizeof *to : 0);
      if (n >= 0) return;
      if (errno == EINTR) continue;
      fail("cannot send to " + destination, errno);
    }
  }

  void drain_error_queue() {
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
  }
};

UdpSocket::UdpSocket(int receive_buffer) : impl_(new Impl) {
  impl_->fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (impl_->fd < 0) {
    int err = errno;
    delete impl_;
    fail("cannot create a UDP socket", err);
  }
  // Linux reports "port unreachable" on an unconnected socket only with
  // this option; without it a call to a stopped edge would wait for its
  // whole timeout instead of failing at once.
  int on = 1;
  ::setsockopt(impl_->fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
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

void UdpSocket::connect(const std::string& address, int port) {
  sockaddr_in sa = make_address(address, port);
  impl_->peer = address + ":" + std::to_string(port);
  if (::connect(impl_->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    fail("cannot connect to " + impl_->peer, errno);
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
  impl_->requested = bytes;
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
  impl_->send(&sa, bytes, address + ":" + std::to_string(port));
}

void UdpSocket::send(const std::string& bytes) { impl_->send(nullptr, bytes, impl_->peer); }

Datagram UdpSocket::receive() {
  Datagram d;
  impl_->receive(d, true);
  return d;
}

bool UdpSocket::try_receive(Datagram& out) { return impl_->receive(out, false); }

void UdpSocket::clear_stale_errors() {
  int err = 0;
  socklen_t len = sizeof err;
  ::getsockopt(impl_->fd, SOL_SOCKET, SO_ERROR, &err, &len);  // reading clears it
  impl_->drain_error_queue();
}

std::uint32_t UdpSocket::drop_count() const {
  // SO_MEMINFO reads the socket's drop counter at any moment (Linux 4.6
  // and later), so a burst whose last datagrams were all dropped, "end"
  // included, is caught as well; SO_RXQ_OVFL would only report the count
  // with a later datagram. Without it (an older kernel) nothing is counted.
  std::uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t len = sizeof info;
  if (::getsockopt(impl_->fd, SOL_SOCKET, SO_MEMINFO, info, &len) != 0 ||
      len <= SK_MEMINFO_DROPS * sizeof info[0]) {
    return 0;
  }
  return info[SK_MEMINFO_DROPS];
}

void UdpSocket::check_drops(std::uint32_t since) const {
  const std::uint32_t dropped = drop_count() - since;  // the counter wraps
  if (dropped == 0) return;
  const int asked = impl_->requested > 0 ? impl_->requested : receive_buffer();
  throw DatagramsDropped(
      "the system dropped " + std::to_string(dropped) +
      " datagrams from the edge, so rows may be missing: the receive buffer it granted (" +
      std::to_string(receive_buffer()) + " bytes for the " + std::to_string(asked) +
      " asked) overflowed. Linux caps it at net.core.rmem_max; for large networks raise that: "
      "sysctl -w net.core.rmem_max=" + std::to_string(asked));
}

}  // namespace netcat::detail

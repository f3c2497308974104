// Linux's socket calls behind socket_platform.h: recvmmsg, IP_RECVERR and
// the error queue, and SO_MEMINFO's drop count are Linux's.
#include "socket_platform.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace netcat::detail::platform {
namespace {

sockaddr_in to_sockaddr(const Endpoint& at) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(at.port));
  sa.sin_addr.s_addr = at.address;
  return sa;
}

}  // namespace

struct Socket {
  int fd = -1;

  // Datagrams are read in batches of up to kBatch per system call, so that
  // draining a burst costs far less than the edge spends sending it. They
  // land in the queue's room, in slots of kSlot bytes (twice the protocol's
  // limit), and are moved down to lie back to back; a longer datagram is
  // still recognised by its true length (MSG_TRUNC).
  static constexpr unsigned kBatch = 64;
  static constexpr size_t kSlot = 2 * kMaxDatagram;
  sockaddr_in senders[kBatch];
  iovec iovs[kBatch];
  mmsghdr headers[kBatch];

  Socket() {
    for (unsigned i = 0; i < kBatch; ++i) {
      headers[i] = mmsghdr{};
      headers[i].msg_hdr.msg_name = &senders[i];
      headers[i].msg_hdr.msg_iov = &iovs[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
  }

  // Appends what the socket holds to `ready`; returns false on EAGAIN when
  // non-blocking, throws Timeout on EAGAIN when blocking.
  bool fill(DatagramQueue& ready, bool wait) {
    unsigned count = kBatch;
    char* room = ready.room(count, kSlot);
    const size_t stride = DatagramQueue::stride(kSlot);
    for (unsigned i = 0; i < count; ++i) {
      iovs[i] = iovec{room + i * stride, kSlot};
      // The system shortens the address lengths of the slots it fills.
      headers[i].msg_hdr.msg_namelen = sizeof senders[i];
    }
    // MSG_WAITFORONE: block (up to the receive timeout) for the first
    // datagram only, then take whatever else is already there.
    const int flags = MSG_TRUNC | (wait ? MSG_WAITFORONE : MSG_DONTWAIT);
    for (;;) {
      int n = ::recvmmsg(fd, headers, count, flags, nullptr);
      if (n > 0) {
        for (int i = 0; i < n; ++i) {
          const size_t length = headers[i].msg_len;  // the true length, by MSG_TRUNC
          ready.push(room + static_cast<size_t>(i) * stride, std::min(length, kSlot), length,
                     senders[i].sin_addr.s_addr, ntohs(senders[i].sin_port));
        }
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

bool parse_ipv4(const std::string& text, std::uint32_t& address) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = a.s_addr;
  return true;
}

std::string ipv4_text(std::uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::string error_text(int err) { return std::strerror(err); }

bool is_unreachable(int err) {
  return err == ECONNREFUSED || err == EHOSTUNREACH || err == ENETUNREACH;
}

void SocketCloser::operator()(Socket* socket) const {
  if (socket->fd >= 0) ::close(socket->fd);
  delete socket;
}

SocketPtr open() {
  SocketPtr socket(new Socket);
  socket->fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (socket->fd < 0) fail("cannot create a UDP socket", errno);
  // Linux reports "port unreachable" on an unconnected socket only with
  // this option; without it a call to a stopped edge would wait for its
  // whole timeout instead of failing at once.
  int on = 1;
  ::setsockopt(socket->fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  return socket;
}

int bind(Socket& socket, const Endpoint& at) {
  const sockaddr_in sa = to_sockaddr(at);
  return ::bind(socket.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno;
}

int connect(Socket& socket, const Endpoint& peer) {
  const sockaddr_in sa = to_sockaddr(peer);
  return ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno;
}

int set_receive_timeout_ms(Socket& socket, long long ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 ? 0 : errno;
}

int send(Socket& socket, const Endpoint* to, const std::string& bytes) {
  sockaddr_in sa{};
  if (to != nullptr) sa = to_sockaddr(*to);
  for (;;) {
    ssize_t n = ::sendto(socket.fd, bytes.data(), bytes.size(), 0,
                         to ? reinterpret_cast<const sockaddr*>(&sa) : nullptr, to ? sizeof sa : 0);
    if (n >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int local_port(const Socket& socket) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

void set_receive_buffer(Socket& socket, int bytes) {
  ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int receive_buffer(const Socket& socket) {
  int bytes = 0;
  socklen_t len = sizeof bytes;
  ::getsockopt(socket.fd, SOL_SOCKET, SO_RCVBUF, &bytes, &len);
  return bytes;
}

std::uint32_t drop_count(const Socket& socket) {
  // SO_MEMINFO reads the socket's drop counter at any moment (Linux 4.6
  // and later), so a burst whose last datagrams were all dropped, "end"
  // included, is caught as well; SO_RXQ_OVFL would only report the count
  // with a later datagram. Without it (an older kernel) nothing is counted.
  std::uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t len = sizeof info;
  if (::getsockopt(socket.fd, SOL_SOCKET, SO_MEMINFO, info, &len) != 0 ||
      len <= SK_MEMINFO_DROPS * sizeof info[0]) {
    return 0;
  }
  return info[SK_MEMINFO_DROPS];
}

bool backlog_high(const Socket& socket) {
  std::uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t len = sizeof info;
  if (::getsockopt(socket.fd, SOL_SOCKET, SO_MEMINFO, info, &len) != 0 ||
      len <= SK_MEMINFO_RCVBUF * sizeof info[0]) {
    return true;
  }
  return info[SK_MEMINFO_RMEM_ALLOC] >= info[SK_MEMINFO_RCVBUF] / 4;
}

bool receive(Socket& socket, DatagramQueue& ready, bool wait) {
  return socket.fill(ready, wait);
}

void clear_stale_errors(Socket& socket, DatagramQueue&) {
  int err = 0;
  socklen_t len = sizeof err;
  ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &err, &len);  // reading clears it
  socket.drain_error_queue();
}

}  // namespace netcat::detail::platform

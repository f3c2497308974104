// Winsock's socket calls behind socket_platform.h.
//
// Windows reports an ICMP "port unreachable" for an earlier datagram as
// WSAECONNRESET on a later receive (or send) of the same UDP socket. We keep
// that reporting on, as on Linux: a request to a port where nothing listens
// fails its first receive at once with "Connection refused" instead of
// waiting for the timeout. A report that is left over from an earlier
// request is what clear_stale_errors removes: it empties the socket without
// blocking, drops the reports and keeps the datagrams it met, in order, for
// the following receives. A send never fails on such a report either, since
// it always concerns a datagram sent before.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <utility>

#include "socket_platform.h"
#include "system_message.h"

// Declared in mswsock.h by MinGW and in mstcpip.h by the Windows SDK.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace netcat::detail::platform {
namespace {

// Room for the largest UDP payload, so an oversize datagram is received
// whole and can be recognised as too long instead of being cut.
constexpr int kReceiveRoom = 65536;

// Winsock is started once per process, on first use, from whichever thread
// gets there first, and stays up until the process ends.
void ensure_winsock() {
  struct Started {
    Started() {
      WSADATA data;
      int err = ::WSAStartup(MAKEWORD(2, 2), &data);
      if (err != 0) fail("cannot start Winsock", err);
    }
  };
  static Started started;
}

sockaddr_in to_sockaddr(const Endpoint& at) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<u_short>(at.port));
  sa.sin_addr.s_addr = at.address;
  return sa;
}

int error_unless(bool ok) { return ok ? 0 : ::WSAGetLastError(); }

}  // namespace

struct Socket {
  SOCKET fd = INVALID_SOCKET;
  bool non_blocking = false;

  void set_non_blocking(bool on) {
    if (non_blocking == on) return;
    u_long mode = on ? 1 : 0;
    if (::ioctlsocket(fd, FIONBIO, &mode) != 0) {
      fail("cannot change the socket's blocking mode", ::WSAGetLastError());
    }
    non_blocking = on;
  }

  enum class Got { datagram, nothing, port_unreachable };

  // One recvfrom in the socket's current mode, straight into the queue's
  // room. Throws on a timeout and on every error but "port unreachable",
  // which it returns as such.
  Got receive_once(DatagramQueue& ready) {
    unsigned count = 1;
    char* room = ready.room(count, kReceiveRoom);
    sockaddr_in from{};
    int len = sizeof from;
    int n = ::recvfrom(fd, room, kReceiveRoom, 0, reinterpret_cast<sockaddr*>(&from), &len);
    int err = n == SOCKET_ERROR ? ::WSAGetLastError() : 0;
    // A datagram longer than the room arrives cut, with WSAEMSGSIZE. No
    // UDP payload exceeds the room, but if one did it is handed on as the
    // bytes that fit: still longer than any reply may be, so the protocol
    // layer rejects it instead of the socket failing the call.
    if (n != SOCKET_ERROR || err == WSAEMSGSIZE) {
      const size_t length = n == SOCKET_ERROR ? kReceiveRoom : static_cast<size_t>(n);
      ready.push(room, length, length, from.sin_addr.s_addr, ntohs(from.sin_port));
      return Got::datagram;
    }
    if (err == WSAEWOULDBLOCK) return Got::nothing;
    if (err == WSAETIMEDOUT) throw Timeout("timed out waiting for a reply from the edge");
    if (err == WSAECONNRESET) return Got::port_unreachable;
    fail("receive failed", err);
  }
};

bool parse_ipv4(const std::string& text, std::uint32_t& address) {
  in_addr a{};
  if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = a.s_addr;
  return true;
}

std::string ipv4_text(std::uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::string error_text(int err) {
  return system_message(static_cast<unsigned long>(err), "Winsock");
}

bool is_unreachable(int err) {
  return err == WSAECONNREFUSED || err == WSAEHOSTUNREACH || err == WSAENETUNREACH;
}

void SocketCloser::operator()(Socket* socket) const {
  if (socket->fd != INVALID_SOCKET) ::closesocket(socket->fd);
  delete socket;
}

SocketPtr open() {
  ensure_winsock();
  SocketPtr socket(new Socket);
  socket->fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket->fd == INVALID_SOCKET) fail("cannot create a UDP socket", ::WSAGetLastError());
  // "Port unreachable" reporting is on by default for Windows UDP sockets;
  // it is what makes a stopped edge fail a call at once, so it is asked for
  // plainly. A system that cannot report it still times out.
  BOOL report = TRUE;
  DWORD returned = 0;
  ::WSAIoctl(socket->fd, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned,
             nullptr, nullptr);
  return socket;
}

int bind(Socket& socket, const Endpoint& at) {
  const sockaddr_in sa = to_sockaddr(at);
  return error_unless(::bind(socket.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0);
}

int connect(Socket& socket, const Endpoint& peer) {
  const sockaddr_in sa = to_sockaddr(peer);
  return error_unless(::connect(socket.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0);
}

int set_receive_timeout_ms(Socket& socket, long long ms) {
  // Winsock takes the timeout as a DWORD of milliseconds; 0 waits for
  // ever, as on POSIX.
  DWORD value = ms <= 0 ? 0 : static_cast<DWORD>(ms);
  return error_unless(::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO,
                                   reinterpret_cast<const char*>(&value), sizeof value) == 0);
}

int send(Socket& socket, const Endpoint* to, const std::string& bytes) {
  sockaddr_in sa{};
  if (to != nullptr) sa = to_sockaddr(*to);
  // Each report is returned once; a few in a row are possible when
  // several earlier datagrams went unanswered.
  for (int stale = 0;; ++stale) {
    int n = ::sendto(socket.fd, bytes.data(), static_cast<int>(bytes.size()), 0,
                     to ? reinterpret_cast<const sockaddr*>(&sa) : nullptr, to ? sizeof sa : 0);
    if (n != SOCKET_ERROR) return 0;
    int err = ::WSAGetLastError();
    if (err == WSAECONNRESET && stale < 64) continue;  // about an earlier datagram
    return err;
  }
}

int local_port(const Socket& socket) {
  sockaddr_in sa{};
  int len = sizeof sa;
  if (::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

void set_receive_buffer(Socket& socket, int bytes) {
  ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes),
               sizeof bytes);
}

int receive_buffer(const Socket& socket) {
  int bytes = 0;
  int len = sizeof bytes;
  ::getsockopt(socket.fd, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&bytes), &len);
  return bytes;
}

// Winsock keeps no count of the datagrams it drops for want of receive
// buffer, so a loss in a burst cannot be told apart here; the large buffer
// the client asks for is the only defence.
std::uint32_t drop_count(const Socket&) { return 0; }

// Winsock does not tell how much of the receive buffer is taken, so what
// waits there is always taken into the process.
bool backlog_high(const Socket&) { return true; }

bool receive(Socket& socket, DatagramQueue& ready, bool wait) {
  socket.set_non_blocking(!wait);
  switch (socket.receive_once(ready)) {
    case Socket::Got::datagram:
      return true;
    case Socket::Got::nothing:
      return false;
    case Socket::Got::port_unreachable:
      break;
  }
  throw Unreachable("receive failed: Connection refused (nothing listens on the port; " +
                    error_text(WSAECONNRESET) + ")");
}

void clear_stale_errors(Socket& socket, DatagramQueue& ready) {
  socket.set_non_blocking(true);
  while (socket.receive_once(ready) != Socket::Got::nothing) {
  }
}

}  // namespace netcat::detail::platform

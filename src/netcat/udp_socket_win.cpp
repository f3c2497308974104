// Winsock behind udp_socket.h.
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

#include <deque>
#include <string>

#include "netcat.h"
#include "udp_socket.h"

// Declared in mswsock.h by MinGW and in mstcpip.h by the Windows SDK.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace netcat::detail {
namespace {

// Room for the largest UDP payload, so an oversize datagram is received
// whole and can be recognised as too long instead of being cut.
constexpr int kReceiveRoom = 65536;

// The system's own text for a Winsock or Win32 error, in UTF-8.
std::string system_text(int err) {
  wchar_t* wide = nullptr;
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(err), 0,
                             reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  std::string text;
  if (n > 0 && wide != nullptr) {
    int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), nullptr, 0,
                                      nullptr, nullptr);
    text.resize(static_cast<size_t>(bytes));
    ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), text.data(), bytes, nullptr,
                          nullptr);
  }
  if (wide != nullptr) ::LocalFree(wide);
  // The system's messages end in ".\r\n".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) return "Winsock error " + std::to_string(err);
  return text + " (Winsock error " + std::to_string(err) + ")";
}

[[noreturn]] void fail(const std::string& what, int err) {
  const std::string message = what + ": " + system_text(err);
  if (err == WSAECONNREFUSED || err == WSAEHOSTUNREACH || err == WSAENETUNREACH) {
    throw Unreachable(message);
  }
  throw SocketError(message);
}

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

sockaddr_in make_address(const std::string& address, int port) {
  if (port < 0 || port > 65535) {
    throw SocketError("port " + std::to_string(port) + " is not a UDP port number (0 to 65535)");
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<u_short>(port));
  if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    throw SocketError("'" + address + "' is not an IPv4 address");
  }
  return sa;
}

}  // namespace

struct UdpSocket::Impl {
  SOCKET fd = INVALID_SOCKET;
  std::string peer;  // "address:port" once connected, for messages
  std::string buffer = std::string(kReceiveRoom, '\0');
  bool non_blocking = false;
  // Datagrams met while clearing stale reports, handed out before anything
  // still in the socket.
  std::deque<Datagram> held;

  void set_non_blocking(bool on) {
    if (non_blocking == on) return;
    u_long mode = on ? 1 : 0;
    if (::ioctlsocket(fd, FIONBIO, &mode) != 0) {
      fail("cannot change the socket's blocking mode", ::WSAGetLastError());
    }
    non_blocking = on;
  }

  enum class Got { datagram, nothing, port_unreachable };

  // One recvfrom in the socket's current mode. Throws on a timeout and on
  // every error but "port unreachable", which it returns as such.
  Got receive_once(Datagram& out) {
    sockaddr_in from{};
    int len = sizeof from;
    int n = ::recvfrom(fd, buffer.data(), kReceiveRoom, 0, reinterpret_cast<sockaddr*>(&from), &len);
    int err = n == SOCKET_ERROR ? ::WSAGetLastError() : 0;
    // A datagram longer than the buffer arrives cut, with WSAEMSGSIZE. No
    // UDP payload exceeds the buffer, but if one did it is handed on as the
    // bytes that fit: still longer than any reply may be, so the protocol
    // layer rejects it instead of the socket failing the call.
    if (n != SOCKET_ERROR || err == WSAEMSGSIZE) {
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      out.bytes.assign(buffer.data(), n == SOCKET_ERROR ? buffer.size() : static_cast<size_t>(n));
      out.sender_address = text;
      out.sender_port = ntohs(from.sin_port);
      return Got::datagram;
    }
    if (err == WSAEWOULDBLOCK) return Got::nothing;
    if (err == WSAETIMEDOUT) throw Timeout("timed out waiting for a reply from the edge");
    if (err == WSAECONNRESET) return Got::port_unreachable;
    fail("receive failed", err);
  }

  // Sends to `to`, or to the connected peer when it is null.
  void send(const sockaddr_in* to, const std::string& bytes, const std::string& destination) {
    // Each report is returned once; a few in a row are possible when
    // several earlier datagrams went unanswered.
    for (int stale = 0;; ++stale) {
      int n = ::sendto(fd, bytes.data(), static_cast<int>(bytes.size()), 0,
                       reinterpret_cast<const sockaddr*>(to), to ? sizeof *to : 0);
      if (n != SOCKET_ERROR) return;
      int err = ::WSAGetLastError();
      if (err == WSAECONNRESET && stale < 64) continue;  // about an earlier datagram
      fail("cannot send to " + destination, err);
    }
  }

  [[noreturn]] static void refused() {
    throw Unreachable("receive failed: Connection refused (nothing listens on the port; " +
                      system_text(WSAECONNRESET) + ")");
  }
};

UdpSocket::UdpSocket(int receive_buffer) {
  ensure_winsock();
  impl_ = new Impl;
  impl_->fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (impl_->fd == INVALID_SOCKET) {
    int err = ::WSAGetLastError();
    delete impl_;
    fail("cannot create a UDP socket", err);
  }
  // "Port unreachable" reporting is on by default for Windows UDP sockets;
  // it is what makes a stopped edge fail a call at once, so it is asked for
  // plainly. A system that cannot report it still times out.
  BOOL report = TRUE;
  DWORD returned = 0;
  ::WSAIoctl(impl_->fd, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
             nullptr);
  if (receive_buffer > 0) set_receive_buffer(receive_buffer);
}

UdpSocket::~UdpSocket() {
  ::closesocket(impl_->fd);
  delete impl_;
}

void UdpSocket::bind(const std::string& address, int port) {
  sockaddr_in sa = make_address(address, port);
  if (::bind(impl_->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    fail("cannot bind to " + address + ":" + std::to_string(port), ::WSAGetLastError());
  }
}

void UdpSocket::connect(const std::string& address, int port) {
  sockaddr_in sa = make_address(address, port);
  impl_->peer = address + ":" + std::to_string(port);
  if (::connect(impl_->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    fail("cannot connect to " + impl_->peer, ::WSAGetLastError());
  }
}

int UdpSocket::local_port() const {
  sockaddr_in sa{};
  int len = sizeof sa;
  if (::getsockname(impl_->fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

void UdpSocket::set_receive_timeout_ms(long long ms) {
  // Winsock takes the timeout as a DWORD of milliseconds; 0 waits for
  // ever, as on POSIX.
  DWORD value = ms <= 0 ? 0 : static_cast<DWORD>(ms);
  if (::setsockopt(impl_->fd, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value),
                   sizeof value) != 0) {
    fail("cannot set the receive timeout", ::WSAGetLastError());
  }
}

void UdpSocket::set_receive_buffer(int bytes) {
  ::setsockopt(impl_->fd, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

int UdpSocket::receive_buffer() const {
  int bytes = 0;
  int len = sizeof bytes;
  ::getsockopt(impl_->fd, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&bytes), &len);
  return bytes;
}

void UdpSocket::send_to(const std::string& address, int port, const std::string& bytes) {
  sockaddr_in sa = make_address(address, port);
  impl_->send(&sa, bytes, address + ":" + std::to_string(port));
}

void UdpSocket::send(const std::string& bytes) { impl_->send(nullptr, bytes, impl_->peer); }

Datagram UdpSocket::receive() {
  Datagram d;
  if (!impl_->held.empty()) {
    d = std::move(impl_->held.front());
    impl_->held.pop_front();
    return d;
  }
  impl_->set_non_blocking(false);
  if (impl_->receive_once(d) == Impl::Got::port_unreachable) Impl::refused();
  return d;
}

bool UdpSocket::try_receive(Datagram& out) {
  if (!impl_->held.empty()) {
    out = std::move(impl_->held.front());
    impl_->held.pop_front();
    return true;
  }
  impl_->set_non_blocking(true);
  switch (impl_->receive_once(out)) {
    case Impl::Got::datagram:
      return true;
    case Impl::Got::nothing:
      return false;
    case Impl::Got::port_unreachable:
      break;
  }
  Impl::refused();
}

void UdpSocket::clear_stale_errors() {
  impl_->set_non_blocking(true);
  for (;;) {
    Datagram d;
    Impl::Got got = impl_->receive_once(d);
    if (got == Impl::Got::nothing) return;
    if (got == Impl::Got::datagram) impl_->held.push_back(std::move(d));
  }
}

// Winsock keeps no count of the datagrams it drops for want of receive
// buffer, so a loss in a burst cannot be told apart here; the large buffer
// the client asks for is the only defence.
std::uint32_t UdpSocket::drop_count() const { return 0; }
void UdpSocket::check_drops(std::uint32_t) const {}

}  // namespace netcat::detail

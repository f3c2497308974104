// Internal: what each platform's socket file (udp_socket_linux.cpp,
// udp_socket_win.cpp) provides to udp_socket.cpp, which builds UdpSocket
// over it once for every platform: address checks, error messages, the
// queue of received datagrams and the drop check. System headers stay in
// the platform files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "datagram_queue.h"
#include "udp_socket.h"

namespace netcat::detail {

// Throws the exception for a failed system call: Unreachable for a refused
// or unreachable destination, SocketError otherwise, with the message
// "what: the system's reason". err is the system's error code (errno on
// Linux, Winsock's on Windows). Defined in udp_socket.cpp.
[[noreturn]] void fail(const std::string& what, int err);

namespace platform {

// An IPv4 address in network byte order, as the system keeps it, and a port
// already checked to lie in 0..65535.
struct Endpoint {
  std::uint32_t address = 0;
  int port = 0;
};

// Reads dotted IPv4 text as the system reads it; false when it is not one.
bool parse_ipv4(const std::string& text, std::uint32_t& address);
// An address as dotted IPv4 text.
std::string ipv4_text(std::uint32_t address);
// The system's text for an error code.
std::string error_text(int err);
// Whether an error code says nothing listens there or no route leads there.
bool is_unreachable(int err);

// A system socket and the state its receive path keeps, defined by each
// platform file.
struct Socket;
struct SocketCloser {
  void operator()(Socket* socket) const;
};
using SocketPtr = std::unique_ptr<Socket, SocketCloser>;

// Opens an IPv4 UDP socket, starting the system's socket layer first where
// it needs that, with "port unreachable" for an earlier send reported by a
// later receive. Throws SocketError.
SocketPtr open();

// These return 0, or the system's error code for the caller to report.
int bind(Socket& socket, const Endpoint& at);
int connect(Socket& socket, const Endpoint& peer);
int set_receive_timeout_ms(Socket& socket, long long ms);
// Sends one datagram to `to`, or to the connected peer when it is null. A
// call the system interrupts, or a report about an earlier datagram, is
// retried here.
int send(Socket& socket, const Endpoint* to, const std::string& bytes);

// The locally bound port, 0 when the system cannot tell.
int local_port(const Socket& socket);
// Asks for a receive buffer; the system caps it silently.
void set_receive_buffer(Socket& socket, int bytes);
int receive_buffer(const Socket& socket);
// The system's running count of datagrams dropped for want of receive
// buffer; 0 where it keeps none.
std::uint32_t drop_count(const Socket& socket);
// Whether a quarter or more of the receive buffer the system granted is
// taken; true where the system cannot tell.
bool backlog_high(const Socket& socket);

// Appends one or more datagrams that the socket holds to `ready`, received
// straight into its room. With wait, blocks up to the receive timeout and
// throws Timeout past it; without, returns false at once when nothing is
// waiting. Throws Unreachable for a queued "port unreachable" and
// SocketError for other failures.
bool receive(Socket& socket, DatagramQueue& ready, bool wait);
// Forgets the errors queued for earlier sends without blocking. Datagrams it
// has to take out of the socket to reach them go to the end of `ready`, in
// order.
void clear_stale_errors(Socket& socket, DatagramQueue& ready);

}  // namespace platform
}  // namespace netcat::detail

// Internal: the one interface over the platform's datagram sockets.
// udp_socket.cpp implements it over socket_platform.h, which one source file
// per platform implements (udp_socket_linux.cpp, udp_socket_win.cpp), chosen
// by CMake; nothing else includes system socket headers.
#pragma once

#include <cstdint>
#include <string>

#include "datagram_queue.h"
#include "netcat/protocol.h"

namespace netcat::detail {

struct Datagram {
  std::string bytes;
  std::string sender_address;  // dotted IPv4
  int sender_port = 0;
};

// An IPv4 UDP socket. Failures throw netcat::SocketError naming the system's
// reason (netcat::Unreachable for a refused or unreachable destination,
// which the client words again with the address and port it asked), or
// netcat::Timeout when a blocking receive waits past its timeout.
class UdpSocket {
 public:
  // Creates the socket, asks for a receive buffer of receive_buffer bytes
  // (the system may cap it) and turns on the reporting of "port unreachable"
  // so that a send to a port where nothing listens fails the next receive.
  explicit UdpSocket(int receive_buffer = 0);
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  void bind(const std::string& address, int port);
  // Connects the socket to one peer: from then on the system delivers only
  // that address and port's datagrams to it, and binds it to the local
  // address that reaches the peer (loopback for a loopback peer), so no
  // other machine can reach it. send() goes to the peer.
  void connect(const std::string& address, int port);
  // The locally bound port (after bind, connect or the first send).
  int local_port() const;

  // ms must be positive: the system reads a timeout of 0 as "wait forever".
  void set_receive_timeout_ms(long long ms);
  void set_receive_buffer(int bytes);
  int receive_buffer() const;

  // Sends one datagram; a port outside 0..65535 or an unparsable address
  // fails here.
  void send_to(const std::string& address, int port, const std::string& bytes);
  // Sends one datagram to the connected peer.
  void send(const std::string& bytes);

  // Blocks up to the receive timeout for one datagram, as a copy (one
  // longer than a receive slot keeps its true length, zero-filled past the
  // slot, so callers can reject it).
  Datagram receive();
  // Returns false at once when no datagram is waiting.
  bool try_receive(Datagram& out);

  // The datagrams received and not yet taken, in order: the client reads
  // them in place and pops them.
  DatagramQueue& queue();
  // Takes what the system holds into queue(). With wait, blocks up to the
  // receive timeout for at least one datagram (Timeout past it); without,
  // returns false at once when none is waiting.
  bool take(bool wait);
  // Whether a quarter or more of the system's receive buffer is taken (true
  // where the system cannot tell): time to take what waits there.
  bool backlog_high() const;
  // Whether a datagram came from the peer the socket is connected to.
  bool from_peer(const DatagramView& datagram) const;

  // Forgets errors the system queued for earlier sends ("port unreachable"
  // for a request long answered or abandoned), so they cannot fail a later
  // call.
  void clear_stale_errors();

  // The system's running count of datagrams it dropped on this socket for
  // want of receive buffer (0 where the system keeps no such count).
  std::uint32_t drop_count() const;
  // Throws netcat::DatagramsDropped when the count has risen past since,
  // naming the receive buffer the system granted and the system limit
  // that caps it.
  void check_drops(std::uint32_t since) const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace netcat::detail

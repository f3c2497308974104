// The kernel receive buffer of a client's socket, for tests and benchmarks
// that model a system with a small cap or report what the system granted.
#pragma once

#include "netcat.h"
#include "udp_socket.h"

namespace netcat {

// The receive buffer the system granted, in bytes.
inline int receive_buffer_bytes(const JsonUDP& client) { return client.sock->receive_buffer(); }
// Limits the receive buffer (the system may round or cap it).
inline void limit_receive_buffer(JsonUDP& client, int bytes) { client.sock->set_receive_buffer(bytes); }

}  // namespace netcat

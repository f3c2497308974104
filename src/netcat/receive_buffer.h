// Internal: the kernel receive buffer of a client's socket, for diagnostics
// and for benchmarks that model a system with a small cap.
#pragma once

#include "netcat/client.h"

namespace netcat {

// The receive buffer the system granted, in bytes.
int receive_buffer_bytes(const JsonUDP& client);
// Limits the receive buffer (the system may round or cap it).
void limit_receive_buffer(JsonUDP& client, int bytes);

}  // namespace netcat

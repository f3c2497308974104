// The sort keys of the edge's address members, shared by the window's
// columns and the tool's --orderby: addresses sort by value, not as text
// (10.0.0.2 before 10.0.0.10).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace netcat {

// "a.b.c.d/len" (an ip4addr) as the address, then the prefix length
// (0 to 32); "a.b.c.d:port" (a sockaddr) as the address, then the port.
// Dotted decimal, each part in range, nothing before or after. Any other
// text has no key: it sorts as text, after every address.
std::optional<std::uint64_t> ip4addr_sort_key(std::string_view text);
std::optional<std::uint64_t> sockaddr_sort_key(std::string_view text);

}  // namespace netcat

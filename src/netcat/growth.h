// Internal: how the buffers that hold a whole answer's output grow.
#pragma once

#include <algorithm>
#include <cstddef>

namespace netcat {

// Makes room for `more` elements beyond the buffer's size (a std::string
// or std::vector), doubling its capacity when it must grow: a reserve of
// exactly what is needed would copy the buffer for every row. Fresh pages
// are what a large answer costs most; the command-line tool keeps its heap
// on large pages for them (large_buffer.h).
template <typename Buffer>
void reserve_for(Buffer& buffer, std::size_t more) {
  const std::size_t needed = buffer.size() + more;
  if (needed <= buffer.capacity()) return;
  buffer.reserve(std::max(needed, buffer.capacity() * 2));
}

}  // namespace netcat

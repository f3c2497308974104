// Internal: how the buffers that hold a whole answer's output grow.
#pragma once

#include <algorithm>
#include <cstddef>

namespace netcat {

// A buffer past kLargeBuffer bytes moves once into a block of kLargeBlock;
// beyond that it doubles. Such a buffer grows while the answer arrives,
// and every doubling copies it whole: the copies of a few MiB of output
// hold up the reader long enough for a small receive buffer to overflow.
// The block costs address space, not memory: pages are given out only as
// they are written (the command-line tool's heap gives large ones, see
// large_page_heap.h).
constexpr std::size_t kLargeBuffer = std::size_t{64} << 10;
constexpr std::size_t kLargeBlock = std::size_t{16} << 20;

// Makes room for `more` elements beyond the buffer's size (a std::string
// or std::vector).
template <typename Buffer>
void reserve_for(Buffer& buffer, std::size_t more) {
  using Element = typename Buffer::value_type;
  const std::size_t needed = buffer.size() + more;
  if (needed <= buffer.capacity()) return;
  std::size_t capacity = std::max(needed, buffer.capacity() * 2);
  if (needed * sizeof(Element) >= kLargeBuffer) {
    capacity = std::max(capacity, kLargeBlock / sizeof(Element));
  }
  buffer.reserve(capacity);
}

}  // namespace netcat

// Internal: how the buffers that hold a whole answer's output grow.
//
// Such a buffer is written once, front to back, and fresh pages are what a
// large answer costs most: the system zeroes each page at its first touch,
// and on a virtual machine each page fault can take microseconds. A buffer
// that doubles also copies itself into every new block, writing about
// twice its final size. So, where the system has large pages, a buffer
// that outgrows kLargeBuffer bytes moves once into a block of eight large
// pages marked for them (large_buffer.h): the block costs address space,
// not memory, since pages are given out only as they are written, and it
// fills with one page fault per 2 MiB. Beyond that block, and everywhere
// on systems without large pages, a buffer doubles as usual.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "large_buffer.h"

namespace netcat {

constexpr std::size_t kLargeBuffer = std::size_t{64} << 10;

// Makes room for `more` elements beyond the buffer's size (a std::string
// or std::vector).
template <typename Buffer>
void reserve_for(Buffer& buffer, std::size_t more) {
  using Element = typename Buffer::value_type;
  const std::size_t needed = buffer.size() + more;
  if (needed <= buffer.capacity()) return;
  const std::size_t doubled = std::max(needed, buffer.capacity() * 2);
  const std::size_t block = 8 * detail::large_page_size() / sizeof(Element);
  if (block == 0 || needed * sizeof(Element) < kLargeBuffer || doubled > block) {
    buffer.reserve(doubled);
    return;
  }
  Buffer larger;
  larger.reserve(block);
  detail::advise_large_buffer(larger.data(), larger.capacity() * sizeof(Element));
  larger.insert(larger.end(), std::make_move_iterator(buffer.begin()),
                std::make_move_iterator(buffer.end()));
  buffer.swap(larger);
}

}  // namespace netcat

// Transparent huge pages: with the system's setting "madvise" (Debian's
// default), only ranges marked with MADV_HUGEPAGE get them. Prefaulting
// uses MADV_POPULATE_WRITE (Linux 5.14); an older kernel refuses it, and
// the pages then come at first touch as usual.
#include <sys/mman.h>

#include <cstdint>

#include "large_buffer.h"

namespace netcat::detail {
namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::uintptr_t kPage = 4096;
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif
}

std::size_t large_page_size() { return kHugePage; }

void advise_large_buffer(void* data, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Only whole, aligned huge pages inside the buffer can be huge.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (begin + size) & ~(kHugePage - 1);
  if (end > first) {
    // A refusal (a kernel without huge pages) leaves ordinary pages.
    (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
}

void prefault_buffer(void* data, std::size_t size) {
  // Only whole pages inside the range: the pages at its ends may belong to
  // other blocks.
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (begin + size) & ~(kPage - 1);
  if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

}  // namespace netcat::detail

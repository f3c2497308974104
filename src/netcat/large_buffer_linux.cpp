// Transparent huge pages: with the system's setting "madvise" (Debian's
// default), only ranges marked with MADV_HUGEPAGE get them.
#include <sys/mman.h>

#include <cstdint>

#include "large_buffer.h"

namespace netcat::detail {
namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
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

}  // namespace netcat::detail

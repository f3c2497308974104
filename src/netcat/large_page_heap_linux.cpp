// Transparent huge pages for glibc's heap: with the system's setting
// "madvise" (Debian's default), only ranges marked with MADV_HUGEPAGE get
// them. glibc can mark its heap itself (the tunable glibc.malloc.hugetlb),
// but only when the environment says so before the program starts.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "large_page_heap.h"

namespace netcat::detail {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// A block's header in glibc: the size of the block before it, its own size.
constexpr std::uintptr_t kHeader = 2 * sizeof(std::size_t);

// glibc's largest threshold: larger blocks get mappings of their own.
constexpr int kLargestHeapBlock = 32 << 20;
// Never freed, and never written but for its header (see below).
void* g_spacer = nullptr;

}  // namespace

void keep_heap_on_large_pages(std::size_t bytes) {
  // The heap grows by brk at its top. A region grown later would be a
  // mapping of its own without the mark, and one given back and grown
  // again would lose it; so the heap takes its room now and keeps it. An
  // allocator that is not glibc's (the sanitizers') refuses the options.
  if (g_spacer != nullptr || bytes > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0 ||
      mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max()) == 0 ||
      mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0) {
    return;
  }
  // New blocks are cut from the heap's free top, which starts mid-page
  // after the start-up's blocks; and a large page is given only where
  // nothing in its aligned 2 MiB was written before. So a spacer block
  // takes the room up to the next large page but for the header of the
  // block after it: the answer's blocks then start on that page. The
  // spacer is larger than the free top, so that cutting it grows the heap,
  // by `bytes` more (the padding). The top ends at the break; keepcost is
  // its size.
  const std::size_t free_top = mallinfo2().keepcost;
  const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0)) - free_top;
  std::uintptr_t page = (top + kHeader + kHugePage) & ~(kHugePage - 1);
  if (page - kHeader - top <= free_top) page += kHugePage;
  // A request of n bytes takes a block of n and a word, rounded up to 16.
  g_spacer = malloc(page - kHeader - top - sizeof(std::size_t));
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
  if (g_spacer != nullptr && end > page) {
    // A refusal (a kernel without huge pages) leaves ordinary pages.
    (void)::madvise(reinterpret_cast<void*>(page), end - page, MADV_HUGEPAGE);
  }
}

}  // namespace netcat::detail

// Large pages on Windows need a privilege that programs do not have by
// default; the heap keeps ordinary pages.
#include "large_page_heap.h"

namespace netcat::detail {

void keep_heap_on_large_pages(std::size_t) {}

}  // namespace netcat::detail

// Large pages on Windows need a privilege that programs do not have by
// default; buffers keep ordinary pages.
#include "large_buffer.h"

namespace netcat::detail {

std::size_t large_page_size() { return 0; }

void advise_large_buffer(void*, std::size_t) {}

}  // namespace netcat::detail

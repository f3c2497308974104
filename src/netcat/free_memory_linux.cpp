// glibc keeps the small blocks a freed answer leaves in its heap, so the
// resident size would stay at the peak of the largest answer ever refused;
// malloc_trim gives the whole free pages back.
#include <malloc.h>

#include "free_memory.h"

namespace netcat::detail {

void release_free_memory() { malloc_trim(0); }

}  // namespace netcat::detail

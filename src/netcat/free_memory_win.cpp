// The Windows heap decommits large free ranges by itself; nothing to do.
#include "free_memory.h"

namespace netcat::detail {

void release_free_memory() {}

}  // namespace netcat::detail

// keep_out_of_core_dumps() on Linux.
#include <sys/prctl.h>

#include "netcat/key_guard.h"

namespace netcat {

void keep_out_of_core_dumps() {
  // It cannot fail for the calling process with a valid argument.
  (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace netcat

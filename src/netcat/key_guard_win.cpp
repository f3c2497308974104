// keep_out_of_core_dumps() on Windows: nothing to mark. A crash leaves a
// dump of the process only where an administrator has turned on Windows
// Error Reporting's local dumps, and a process cannot leave itself out of
// those.
#include "netcat/key_guard.h"

namespace netcat {

void keep_out_of_core_dumps() {}

}  // namespace netcat

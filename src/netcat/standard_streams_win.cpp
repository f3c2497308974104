// hold_standard_streams() on Windows. Sockets are handles, never C runtime
// descriptors, so only the runtime's own files could take descriptors 0, 1
// and 2. A stream without a usable handle (a windowed program started
// without a console, or one whose standard handle was closed) is opened
// again on NUL, for reading only, so that writes to it keep failing.
#include <io.h>

#include <cstdint>
#include <cstdio>

#include "netcat/standard_streams.h"

namespace netcat {

void hold_standard_streams() {
  std::FILE* const streams[] = {stdin, stdout, stderr};
  for (std::FILE* stream : streams) {
    const int fd = _fileno(stream);
    // _get_osfhandle: -1 for no handle, -2 for none in a program without a
    // console.
    if (fd >= 0 && _get_osfhandle(fd) >= 0) continue;
    (void)std::freopen("NUL", "r", stream);
  }
}

}  // namespace netcat

// The standard streams on POSIX systems: descriptors 0, 1 and 2, and
// UTF-8 bytes to every kind of file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "netcat/standard_streams.h"

namespace netcat {

void hold_standard_streams() {
  // In order: with the lower ones taken, open() returns the lowest free
  // descriptor, which is fd itself.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (::open("/dev/null", O_RDONLY) == fd) continue;
    // No /dev/null (a bare chroot): the read end of a pipe whose write end
    // is closed reads as empty and refuses writes just the same.
    int ends[2];
    if (::pipe(ends) == 0 && ends[0] == fd) ::close(ends[1]);
  }
}

bool write_standard(StandardStream stream, std::string_view text) {
  std::FILE* const file = stream == StandardStream::output ? stdout : stderr;
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace netcat

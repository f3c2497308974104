/*
 * Prints an error's text to standard error and any other text to standard output, flushed, and
 * says on standard error why standard output refused it.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "user_message.h"

namespace monitor {

bool tellUser(const std::string& text, MessageKind kind) {
  std::FILE* stream = kind == MessageKind::error ? stderr : stdout;
  // Cleared so that a failure without a system reason shows no stale one.
  errno = 0;
  const bool written = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
  if (!written && stream == stdout) {
    const int err = errno;
    std::fprintf(stderr, "tolvexa-monitor: cannot write to standard output%s%s\n",
                 err ? ": " : "", err ? std::strerror(err) : "");
  }
  return written;
}

}  // namespace monitor

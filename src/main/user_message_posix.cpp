#include <cstdio>

#include "user_message.h"

namespace monitor {

void tellUser(const std::string& text, MessageKind kind) {
  std::FILE* stream = kind == MessageKind::error ? stderr : stdout;
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

}  // namespace monitor

// Telling the user something before the window opens (help, version, a
// usage error). On Windows the program has no console, so the text goes to
// a message box there; elsewhere to standard output or standard error.
// One file per platform, chosen by CMake.
#pragma once

#include <string>

namespace monitor {

enum class MessageKind { info, error };

// text is UTF-8 and may span several lines. False when it could not be
// shown (standard output closed or full); the reason then goes to standard
// error.
bool tellUser(const std::string& text, MessageKind kind);

}  // namespace monitor

// Windows only: the system's own words for an error code, shared by the
// client library's socket layer and the tool's file replacer.
// system_message_win.cpp implements it; CMake builds it only for Windows.
#pragma once

#include <string>

namespace netcat::detail {

// The system's text for the Win32 or Winsock error err, in UTF-8 and without
// its closing ".\r\n", followed by " (KIND error N)"; "KIND error N" alone
// when the system has no text for it. kind names the family of the code
// ("Windows", "Winsock"), which the two share.
std::string system_message(unsigned long err, const char* kind);

}  // namespace netcat::detail

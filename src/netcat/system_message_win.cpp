// system_message() over FormatMessageW.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "system_message.h"

namespace netcat::detail {

std::string system_message(unsigned long err, const char* kind) {
  wchar_t* wide = nullptr;
  // ALLOCATE_BUFFER makes the system allocate the text and store its pointer in wide, hence the
  // address cast to the buffer type; n counts wide characters and is 0 on failure.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(err), 0,
                                   reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  std::string text;
  if (n > 0 && wide != nullptr) {
    // The first call only measures the UTF-8 size, and the second fills text sized to it; passing
    // n instead of -1 converts no closing null.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), nullptr, 0,
                                            nullptr, nullptr);
    if (bytes > 0) {
      text.resize(static_cast<std::size_t>(bytes));
      ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), text.data(), bytes, nullptr,
                            nullptr);
    }
  }
  // The system's buffer is freed whether or not the conversion worked.
  if (wide != nullptr) ::LocalFree(wide);
  // The system's messages end in ".\r\n".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    // Any mix of trailing newlines, returns, blanks and dots goes, so a message ending in "..."
    // loses every dot.
    text.pop_back();
  }
  const std::string code = std::string(kind) + " error " + std::to_string(err);
  // Empty when the lookup or conversion failed, giving just "Winsock error 10060" for kind
  // "Winsock", err 10060.
  if (text.empty()) return code;
  return text + " (" + code + ")";
}

}  // namespace netcat::detail

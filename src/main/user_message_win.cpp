#include <windows.h>

#include <string>

#include "user_message.h"

namespace monitor {
namespace {

std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  }
  return out;
}

}  // namespace

bool tellUser(const std::string& text, MessageKind kind) {
  const UINT icon = kind == MessageKind::error ? MB_ICONERROR : MB_ICONINFORMATION;
  return MessageBoxW(nullptr, wide(text).c_str(), L"tolvexa-monitor", MB_OK | icon) != 0;
}

}  // namespace monitor

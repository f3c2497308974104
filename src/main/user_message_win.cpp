// Started from the Start menu or Explorer, the monitor has no console and no
// standard streams, so what it tells the user goes to a message box. Started
// with its output redirected (a script, a test, `tolvexa-monitor --help >
// help.txt`), the text goes to that stream instead, as UTF-8, and nothing
// waits for a click.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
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

// The stream a parent gave the program: a file, a pipe or a console. A
// program started from the desktop has none (a null or invalid handle).
HANDLE givenStream(MessageKind kind) {
  const HANDLE stream =
      GetStdHandle(kind == MessageKind::error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return nullptr;
  return GetFileType(stream) == FILE_TYPE_UNKNOWN ? nullptr : stream;
}

// A console takes the text as UTF-16, whatever its code page; a file or a
// pipe takes the UTF-8 bytes.
bool writeAll(HANDLE stream, const std::string& text) {
  if (DWORD mode = 0; GetConsoleMode(stream, &mode)) {
    const std::wstring w = wide(text);
    DWORD wrote = 0;
    return WriteConsoleW(stream, w.data(), static_cast<DWORD>(w.size()), &wrote, nullptr) != 0;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 16));
    if (!WriteFile(stream, text.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

}  // namespace

bool tellUser(const std::string& text, MessageKind kind) {
  if (const HANDLE stream = givenStream(kind); stream != nullptr && writeAll(stream, text)) return true;
  const UINT icon = kind == MessageKind::error ? MB_ICONERROR : MB_ICONINFORMATION;
  return MessageBoxW(nullptr, wide(text).c_str(), L"tolvexa-monitor", MB_OK | icon) != 0;
}

}  // namespace monitor

// The standard streams on Windows. Sockets are handles, never C runtime
// descriptors, so only the runtime's own files could take descriptors 0, 1
// and 2. A stream without a usable handle (a windowed program started
// without a console, or one whose standard handle was closed) is opened
// again on NUL, for reading only, so that writes to it keep failing.
//
// Text for a console goes to it as UTF-16 (WriteConsoleW): the runtime's
// text-mode writes hand the console bytes in its code page, and Chinese
// device names came out garbled even in the UTF-8 code page (Wine's
// console among others). A pipe or a file takes the UTF-8 bytes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "netcat/standard_streams.h"

namespace netcat {
namespace {

// Characters per WriteConsoleW call: older consoles refuse a call of more
// than 64 KiB.
constexpr std::size_t kConsoleChunk = 8192;

// The length of the longest beginning of text that ends on a character
// boundary: at most 3 bytes of a character begun at the end are left off.
std::size_t whole_characters(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(text[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? n - back : n;
  }
  return n;  // no lead byte among the last three: nothing is waiting
}

bool write_console(HANDLE console, std::string& held, std::string_view text) {
  held.append(text.data(), text.size());
  const std::size_t whole = whole_characters(held);
  bool ok = true;
  if (whole > 0) {
    // Bytes that are no UTF-8 become U+FFFD.
    const int n = MultiByteToWideChar(CP_UTF8, 0, held.data(), static_cast<int>(whole), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, held.data(), static_cast<int>(whole), &wide[0], n);
    for (std::size_t done = 0; ok && done < wide.size();) {
      DWORD wrote = 0;
      const DWORD chunk = static_cast<DWORD>(std::min(wide.size() - done, kConsoleChunk));
      ok = WriteConsoleW(console, wide.data() + done, chunk, &wrote, nullptr) != 0 && wrote > 0;
      done += wrote;
    }
  }
  held.erase(0, whole);
  if (!ok) errno = EIO;
  return ok;
}

}  // namespace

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

bool write_standard(StandardStream stream, std::string_view text) {
  std::FILE* const file = stream == StandardStream::output ? stdout : stderr;
  const intptr_t handle = _get_osfhandle(_fileno(file));
  DWORD mode = 0;
  if (handle >= 0 && GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode)) {
    // What the runtime holds of earlier writes goes first.
    std::fflush(file);
    // The start of a character cut off at the end of the last text.
    static std::string held[2];
    return write_console(reinterpret_cast<HANDLE>(handle), held[stream == StandardStream::output ? 0 : 1],
                         text);
  }
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace netcat

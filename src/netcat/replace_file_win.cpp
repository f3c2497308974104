// replace_file() on Windows: a temporary file beside the target, written,
// flushed, then moved over it with MoveFileExW.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "netcat/protocol.h"
#include "replace_file.h"
#include "system_message.h"

namespace netcat::detail {
namespace {

std::wstring wide(const std::string& text) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

[[noreturn]] void fail(const std::string& path, const std::string& step, DWORD err) {
  throw Failure("cannot write '" + path + "': " + step + ": " + system_message(err, "Windows"));
}

// Only a regular file or a new name may be replaced: a folder, a link or
// other reparse point (not followed, since what it names may be anywhere)
// and a device (NUL, COM1, a named pipe) are refused and left as they are.
void check_replaceable(const std::string& path, const std::wstring& target) {
  const HANDLE h = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    // A missing folder is reported by the temporary file's creation.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return;
    fail(path, "cannot look at it", err);
  }
  const char* kind = nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    kind = "a device";
  } else if (!::GetFileInformationByHandle(h, &info)) {
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    fail(path, "cannot look at it", err);
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    kind = "a folder";
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    kind = "a link (give the path of the file it points to)";
  }
  ::CloseHandle(h);
  if (kind != nullptr) {
    throw Failure("cannot write '" + path + "': it is " + kind +
                  ", not a regular file; it was left as it is");
  }
}

}  // namespace

void replace_file(const std::string& path, std::string_view content) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    throw Failure("cannot write '" + path + "': it names a folder, not a file");
  }
  const std::wstring target = wide(path);
  const std::wstring folder = slash == std::string::npos ? L"." : wide(path.substr(0, slash + 1));
  check_replaceable(path, target);
  // A new file "tvx*.tmp" in the same folder, so the move stays on one
  // volume and replaces the target in one step.
  wchar_t temp[MAX_PATH];
  if (::GetTempFileNameW(folder.c_str(), L"tvx", 0, temp) == 0) {
    fail(path, "cannot create a temporary file beside it", ::GetLastError());
  }
  const HANDLE file = ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    ::DeleteFileW(temp);
    fail(path, "cannot open the temporary file", err);
  }
  const char* failed = nullptr;
  DWORD err = 0;
  while (!content.empty()) {
    const DWORD chunk =
        content.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(content.size());
    DWORD written = 0;
    if (!::WriteFile(file, content.data(), chunk, &written, nullptr)) {
      failed = "write";
      err = ::GetLastError();
      break;
    }
    content.remove_prefix(written);
  }
  // On the disk before the move, so that a crash never leaves the target's
  // name on an empty file.
  if (!failed && !::FlushFileBuffers(file)) {
    failed = "flush";
    err = ::GetLastError();
  }
  ::CloseHandle(file);
  // Again, as late as can be: something may have been put there meanwhile.
  if (!failed) {
    try {
      check_replaceable(path, target);
    } catch (...) {
      ::DeleteFileW(temp);
      throw;
    }
  }
  if (!failed &&
      !::MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failed = "rename";
    err = ::GetLastError();
  }
  if (!failed) return;
  ::DeleteFileW(temp);
  fail(path, failed, err);
}

}  // namespace netcat::detail

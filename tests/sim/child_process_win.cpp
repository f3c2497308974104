// Windows child processes: CreateProcessW with the standard streams
// redirected to files.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mutex>
#include <stdexcept>

#include "child_process.h"

namespace sim_test {
namespace {

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// One argument quoted so that the child's C runtime splits it back out
// unchanged: backslashes are literal except before a quote, where they and
// the quote are escaped.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::string error_text(const std::string& what) {
  return what + ": Windows error " + std::to_string(GetLastError());
}

// Handles are made inheritable only for the moment of one CreateProcess, so
// that no other child started meanwhile takes a copy.
std::mutex g_spawn;

}  // namespace

struct ChildProcess::Impl {
  PROCESS_INFORMATION pi{};
  std::optional<int> status;  // set once it ended

  bool ended(DWORD wait_ms) {
    if (status) return true;
    if (WaitForSingleObject(pi.hProcess, wait_ms) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    status = static_cast<int>(code);
    return true;
  }
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& stdout_path, const std::string& stderr_path)
    : impl_(std::make_unique<Impl>()) {
  std::wstring line;
  append_quoted(line, widen(program));
  for (const auto& a : args) {
    line += L' ';
    append_quoted(line, widen(a));
  }
  std::lock_guard<std::mutex> lock(g_spawn);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, share, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(widen(stdout_path).c_str(), GENERIC_WRITE, share, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = CreateFileW(widen(stderr_path).c_str(), GENERIC_WRITE, share, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string failure;
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    failure = error_text("cannot create " + stdout_path + " or " + stderr_path);
  } else {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    // Its own process group, so that request_stop() reaches the child alone.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                        nullptr, nullptr, &si, &impl_->pi)) {
      failure = error_text("cannot start " + program);
    }
  }
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (!failure.empty()) throw std::runtime_error(failure);
}

ChildProcess::~ChildProcess() {
  if (!impl_->ended(0)) {
    TerminateProcess(impl_->pi.hProcess, 1);
    WaitForSingleObject(impl_->pi.hProcess, INFINITE);
  }
  CloseHandle(impl_->pi.hProcess);
  CloseHandle(impl_->pi.hThread);
}

// What an operator at a console does: Ctrl-Break, the interrupt that can be
// aimed at one process group.
void ChildProcess::request_stop() {
  if (!impl_->ended(0)) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, impl_->pi.dwProcessId);
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  impl_->ended(static_cast<DWORD>(timeout.count()));
  return impl_->status;
}

}  // namespace sim_test

// Windows child processes: CreateProcessW with the standard streams
// redirected.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "child_process.h"

namespace testing_support {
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

struct Child::Process {
  PROCESS_INFORMATION pi{};
};

Child::Child(const std::string& program, const std::vector<std::string>& args)
    : out_path_(temp_path(".out")), err_path_(temp_path(".err")), process_(std::make_unique<Process>()) {
  std::wstring line;
  append_quoted(line, widen(program));
  for (const auto& a : args) {
    line += L' ';
    append_quoted(line, widen(a));
  }
  std::lock_guard<std::mutex> lock(g_spawn);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The test reads the files while the child writes them.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, share, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(widen(out_path_).c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = CreateFileW(widen(err_path_).c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string failure;
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    failure = error_text("cannot create " + out_path_ + " or " + err_path_);
  } else {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    // Its own process group, so that a console event reaches the child alone.
    // Wine's process creation now and then fails with ERROR_INTERNAL_ERROR
    // when many programs start at once, and succeeds when tried again.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      if (attempt > 0) Sleep(200);
      started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                               nullptr, nullptr, &si, &process_->pi) != 0;
      if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    if (!started) failure = error_text("cannot start " + program);
  }
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (!failure.empty()) {
    std::remove(out_path_.c_str());
    std::remove(err_path_.c_str());
    throw std::runtime_error(failure);
  }
}

Child::~Child() {
  if (!ended(0)) {
    kill();
    ended(-1);
  }
  CloseHandle(process_->pi.hProcess);
  CloseHandle(process_->pi.hThread);
  std::remove(out_path_.c_str());
  std::remove(err_path_.c_str());
}

// Ctrl-Break for both: Ctrl-C cannot be aimed at one process group.
void Child::interrupt() {
  if (!ended(0)) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process_->pi.dwProcessId);
}

void Child::request_stop() { interrupt(); }

// The programs under test do their work on their main thread.
void Child::suspend() {
  if (!ended(0)) SuspendThread(process_->pi.hThread);
}

void Child::resume() {
  if (!ended(0)) ResumeThread(process_->pi.hThread);
}

void Child::kill() { TerminateProcess(process_->pi.hProcess, 1); }

bool Child::ended(int timeout_ms) {
  if (status_) return true;
  const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
  if (WaitForSingleObject(process_->pi.hProcess, wait) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process_->pi.hProcess, &code);
  status_ = static_cast<int>(code);
  return true;
}

std::string Child::as_text(std::string written) {
  std::string text;
  text.reserve(written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n') continue;
    text += written[i];
  }
  return text;
}

}  // namespace testing_support

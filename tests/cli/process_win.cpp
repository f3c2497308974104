// Windows child processes: CreateProcessW with pipes for stdout and stderr,
// each drained by a thread of its own (anonymous pipes cannot be polled).
//
// The child writes its standard streams in text mode, so every line ends in
// "\r\n" on the wire. They are read back as text, the way a Windows program
// reads a text stream: "\r\n" becomes "\n". The tests then compare the same
// text on every platform.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "process.h"

namespace cli_test {
namespace {

using Clock = std::chrono::steady_clock;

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

// Text-mode reading of what the child wrote.
std::string as_text(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out += raw[i];
  }
  return out;
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Handles are made inheritable only for the moment of one CreateProcess, so
// that no other child started meanwhile takes a copy and holds a pipe open.
std::mutex g_spawn;

}  // namespace

struct Child::Impl {
  PROCESS_INFORMATION pi{};
  std::mutex mu;
  std::condition_variable changed;
  std::string out, err;  // raw bytes as written
  int open_pipes = 0;
  std::thread out_reader, err_reader;
  Outcome outcome;
  bool finished = false;

  void drain(HANDLE pipe, std::string& into) {
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) {
      std::lock_guard<std::mutex> lock(mu);
      into.append(buf, got);
      changed.notify_all();
    }
    CloseHandle(pipe);
    std::lock_guard<std::mutex> lock(mu);
    --open_pipes;
    changed.notify_all();
  }

  void stop(bool kill) {
    if (finished) return;
    if (kill) TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
    if (out_reader.joinable()) out_reader.join();
    if (err_reader.joinable()) err_reader.join();
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    outcome.status = static_cast<int>(code);
    outcome.out = as_text(out);
    outcome.err = as_text(err);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    finished = true;
  }
};

Child::Child(const std::string& program, const std::vector<std::string>& args)
    : impl_(std::make_unique<Impl>()) {
  std::wstring line;
  append_quoted(line, widen(program));
  for (const auto& a : args) {
    line += L' ';
    append_quoted(line, widen(a));
  }

  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  HANDLE in = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_spawn);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
        !CreatePipe(&err_read, &err_write, &inherit, 0)) {
      throw std::runtime_error(error_text("CreatePipe"));
    }
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out_write;
    si.hStdError = err_write;
    // Its own process group, so that interrupt() reaches the child alone.
    const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                   CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &impl_->pi);
    const std::string failure = ok ? "" : error_text("cannot start " + program);
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (!ok) {
      CloseHandle(out_read);
      CloseHandle(err_read);
      throw std::runtime_error(failure);
    }
  }
  impl_->open_pipes = 2;
  impl_->out_reader = std::thread([this, out_read] { impl_->drain(out_read, impl_->out); });
  impl_->err_reader = std::thread([this, err_read] { impl_->drain(err_read, impl_->err); });
}

Child::~Child() { impl_->stop(true); }

bool Child::wait_for_stdout(const std::string& text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->changed.wait_until(lock, deadline, [&] {
    return as_text(impl_->out).find(text) != std::string::npos || impl_->open_pipes == 0;
  }) && as_text(impl_->out).find(text) != std::string::npos;
}

// Ctrl-Break: Ctrl-C cannot be aimed at one process group.
void Child::interrupt() { GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, impl_->pi.dwProcessId); }

Outcome Child::finish(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  bool late = false;
  {
    std::unique_lock<std::mutex> lock(impl_->mu);
    late = !impl_->changed.wait_until(lock, deadline, [&] { return impl_->open_pipes == 0; });
  }
  if (!late) late = WaitForSingleObject(impl_->pi.hProcess, remaining_ms(deadline)) != WAIT_OBJECT_0;
  impl_->stop(late);
  impl_->outcome.timed_out = late;
  return impl_->outcome;
}

Outcome run(const std::string& program, const std::vector<std::string>& args, int timeout_ms) {
  Child child(program, args);
  return child.finish(timeout_ms);
}

}  // namespace cli_test

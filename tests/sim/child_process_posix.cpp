/*
 * Starts a program with posix_spawn, with standard input read from /dev/null and standard output
 * and error truncated into the given files, then follows it by its pid until waitpid reaps it.
 * Impl keeps the pid and a status that is set once; after that, stop requests, waiting and the
 * destructor's kill all do nothing. wait_for polls without blocking every 5 ms until its deadline.
 * The status has to be remembered because waitpid reports a reaped child only once.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "child_process.h"

extern char** environ;

namespace sim_test {

struct ChildProcess::Impl {
  pid_t pid = -1;
  std::optional<int> status;  // set once reaped

  // True only when waitpid returns this pid. With WNOHANG, a child that still runs gives 0 and the
  // status stays unset. A child killed by SIGKILL (9) reports 128 + 9 = 137.
  bool reap(int flags) {
    int raw = 0;
    const pid_t r = ::waitpid(pid, &raw, flags);
    if (r != pid) return false;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
  }
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& stdout_path, const std::string& stderr_path)
    : impl_(std::make_unique<Impl>()) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // posix_spawn does not search PATH, so program must be a path. argv[0] is the program itself,
  // and every pointer stays valid because program and args outlive the call.
  const int err = ::posix_spawn(&impl_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // Destroyed before the check, so a failed start does not leak the actions.
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(err));
}

ChildProcess::~ChildProcess() {
  // Once reaped, the pid may already belong to another process, so it must not be signalled.
  if (impl_->status) return;
  ::kill(impl_->pid, SIGKILL);
  impl_->reap(0);
}

void ChildProcess::request_stop() {
  if (!impl_->status) ::kill(impl_->pid, SIGTERM);
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Status is tested first so that waitpid is never called again on a pid already reaped.
  while (!impl_->status && !impl_->reap(WNOHANG)) {
    // A zero timeout still makes exactly one non-blocking check before giving up.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return impl_->status;
}

}  // namespace sim_test

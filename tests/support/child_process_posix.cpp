// POSIX child processes: posix_spawn with the standard streams redirected.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "child_process.h"

// The child inherits the test program's own environment through this.
extern char** environ;

namespace testing_support {

struct Child::Process {
  pid_t pid = -1;
};

Child::Child(const std::string& program, const std::vector<std::string>& args)
    : out_path_(temp_path(".out")), err_path_(temp_path(".err")), process_(std::make_unique<Process>()) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 0 reads /dev/null, so a child reading stdin sees end of file at once; descriptors 1
  // and 2 open the capture files with truncation.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv[0] is the program path itself, the pointers stay valid because program and args outlive
  // the posix_spawn call, and the list ends with the null that exec requires.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&process_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // The capture paths are removed here, as no destructor runs for an object whose constructor
    // throws.
    std::remove(out_path_.c_str());
    std::remove(err_path_.c_str());
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  }
}

Child::~Child() {
  // A child that still runs is killed and then reaped with a blocking wait, so it leaves no
  // unreaped process behind.
  if (!ended(0)) {
    kill();
    ended(-1);
  }
  std::remove(out_path_.c_str());
  std::remove(err_path_.c_str());
}

// Once reaped, the pid may belong to another process: no signal goes out.
void Child::interrupt() {
  if (!status_) ::kill(process_->pid, SIGINT);
}

void Child::request_stop() {
  if (!status_) ::kill(process_->pid, SIGTERM);
}

void Child::suspend() {
  if (!status_) ::kill(process_->pid, SIGSTOP);
}

void Child::resume() {
  if (!status_) ::kill(process_->pid, SIGCONT);
}

void Child::kill() {
  if (!status_) ::kill(process_->pid, SIGKILL);
}

bool Child::ended(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!status_) {
    int raw = 0;
    // A negative timeout blocks in waitpid; otherwise WNOHANG returns at once and the loop sleeps
    // 5 ms between polls until the deadline.
    const pid_t r = waitpid(process_->pid, &raw, timeout_ms < 0 ? 0 : WNOHANG);
    if (r == process_->pid) {
      // A normal exit gives its exit code; a death by signal gives 128 plus the signal number,
      // e.g. SIGKILL (9) yields 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    } else if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) {
      return false;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

// POSIX children write their streams unchanged, so no line ends are rewritten.
std::string Child::as_text(std::string written) { return written; }

}  // namespace testing_support

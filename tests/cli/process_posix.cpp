// POSIX child processes: posix_spawn with pipes for stdout and stderr.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "process.h"

// Declared here so that posix_spawn below hands the child the same environment as the test
// process.
extern char** environ;

namespace cli_test {
namespace {

using Clock = std::chrono::steady_clock;

// Both pipe ends close at exec. The child still gets its stdout and stderr, because the
// descriptors made by dup2 do not carry FD_CLOEXEC. Without this, the child would keep its own
// copy of the write ends, and the reader would see no end of file until it exited.
void close_on_exec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

void make_pipe(int fds[2]) {
  if (pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  close_on_exec(fds[0]);
  close_on_exec(fds[1]);
}

// Clamped at 0 so that poll never gets a negative timeout, which would mean waiting forever; a
// result of 0 tells callers the deadline has passed.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// A descriptor of -1 marks a pipe already closed; outcome collects output and status across calls
// to wait_for_stdout, finish and the destructor.
struct Child::Impl {
  pid_t pid = -1;
  int out_fd = -1;
  int err_fd = -1;
  Outcome outcome;
  bool reaped = false;

  // Waits up to timeout_ms for output on either pipe and appends what came.
  // Returns false once both pipes are closed.
  bool pump(int timeout_ms) {
    // Only pipes still open are polled; once both are closed the false result ends the loops in
    // wait_for_stdout and finish.
    pollfd fds[2];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (n == 0) return false;
    // A timeout or a failed poll, for example one cut short by a signal, still returns true; the
    // callers check the deadline themselves.
    if (poll(fds, static_cast<nfds_t>(n), timeout_ms) <= 0) return true;
    for (int i = 0; i < n; ++i) {
      // revents also reports POLLHUP once the child closes its end; the read then returns 0 and
      // the pipe is closed below.
      if (!fds[i].revents) continue;
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      // An interrupted read leaves the pipe open, so the next pump tries it again.
      if (got < 0 && errno == EINTR) continue;
      const bool is_out = fds[i].fd == out_fd;
      // 0 is end of file; any other read error also closes the pipe, so a broken pipe cannot keep
      // the loops running.
      if (got <= 0) {
        close(fds[i].fd);
        (is_out ? out_fd : err_fd) = -1;
      } else {
        (is_out ? outcome.out : outcome.err).append(buf, static_cast<size_t>(got));
      }
    }
    return true;
  }

  // Guarded by reaped so that the destructor after finish neither kills nor waits on a pid already
  // collected.
  void reap(bool kill_first) {
    if (reaped) return;
    if (kill_first) kill(pid, SIGKILL);
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other failure leaves status at 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (signal 9) yields 128 + 9 = 137.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    reaped = true;
  }
};

Child::Child(const std::string& program, const std::vector<std::string>& args)
    : impl_(std::make_unique<Impl>()) {
  int out[2], err[2];
  make_pipe(out);
  make_pipe(err);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin reads /dev/null, so a child that reads it sees end of file at once.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  // posix_spawn, not posix_spawnp, so program must be a path; PATH is not searched.
  const int rc = posix_spawn(&impl_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must close, or the read ends never reach end of file even after the
  // child exits.
  close(out[1]);
  close(err[1]);
  impl_->out_fd = out[0];
  impl_->err_fd = err[0];
  // The destructor does not run when a constructor throws, so the read ends are closed here by
  // hand.
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  }
}

// Kills and reaps the child unless finish already did.
Child::~Child() {
  impl_->reap(true);
  if (impl_->out_fd >= 0) close(impl_->out_fd);
  if (impl_->err_fd >= 0) close(impl_->err_fd);
}

bool Child::wait_for_stdout(const std::string& text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // The text is checked again after a closed pipe or a spent deadline, because the last pump may
  // have appended it.
  while (impl_->outcome.out.find(text) == std::string::npos) {
    if (remaining_ms(deadline) == 0 || !impl_->pump(remaining_ms(deadline))) {
      return impl_->outcome.out.find(text) != std::string::npos;
    }
  }
  return true;
}

void Child::interrupt() { kill(impl_->pid, SIGINT); }

Outcome Child::finish(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (remaining_ms(deadline) > 0 && impl_->pump(remaining_ms(deadline))) {
  }
  // A pipe still open after the loop means the deadline passed; only then is the child killed.
  // Otherwise reap waits for the exit without a signal.
  const bool late = impl_->out_fd >= 0 || impl_->err_fd >= 0;
  impl_->outcome.timed_out = late;
  impl_->reap(late);
  return impl_->outcome;
}

Outcome run(const std::string& program, const std::vector<std::string>& args, int timeout_ms) {
  Child child(program, args);
  return child.finish(timeout_ms);
}

}  // namespace cli_test

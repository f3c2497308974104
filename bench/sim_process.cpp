/*
 * Starts a program through posix_spawn with its standard output on a pipe. SimProcess keeps the
 * child running once it prints the port it listens on and reaps it with SIGTERM and waitpid, both
 * in its destructor and when no port line comes. run_capture instead collects all the output and
 * the exit status, and rss_kib reads this process's resident size from /proc.
 */
#include "sim_process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {
namespace {

// Starts exe with its stdout on a pipe; returns the pipe's reading end.
int spawn_reading_stdout(const std::string& exe, const std::vector<std::string>& args, pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child writes its stdout into the pipe, and its copy of the reading end is closed so that
  // only the parent reads.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its writing end so that its reads see end of file once the child closes its
  // stdout.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start " + exe + ": " + std::strerror(rc));
  }
  return fds[0];
}

}  // namespace

SimProcess::SimProcess(const std::string& exe, const std::vector<std::string>& args) {
  FILE* out = fdopen(spawn_reading_stdout(exe, args, &pid_), "r");
  char line[256] = {};
  const char* marker = "listening on 127.0.0.1:";
  while (fgets(line, sizeof line, out)) {
    if (const char* p = std::strstr(line, marker)) {
      port_ = std::atoi(p + std::strlen(marker));
      break;
    }
  }
  fclose(out);
  if (port_ == 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error(exe + " did not start listening");
  }
}

SimProcess::~SimProcess() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

RunResult run_capture(const std::string& exe, const std::vector<std::string>& args) {
  pid_t pid = -1;
  const int fd = spawn_reading_stdout(exe, args, &pid);
  RunResult result;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      result.out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

long rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    // Every line that is not VmRSS is skipped whole. A file without that line yields 0.
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

}  // namespace bench

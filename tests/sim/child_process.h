// A program started by a test, with its standard output and error written
// to files. One source file per platform implements it
// (child_process_posix.cpp, child_process_win.cpp), chosen by CMake.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim_test {

class ChildProcess {
 public:
  // Starts program with args; throws std::runtime_error when it cannot.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& stdout_path, const std::string& stderr_path);
  // Kills the program if it still runs, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Asks the program to stop as an operator would (SIGTERM on POSIX).
  void request_stop();
  // Waits up to timeout for the program to end: its exit status, or
  // nullopt while it still runs. A program ended by a signal reports
  // 128 + the signal number, as shells do.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim_test

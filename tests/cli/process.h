// Runs a program as a child process with its stdout and stderr captured.
// One source file per platform implements it (process_posix.cpp, ...),
// chosen by CMake.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace cli_test {

struct Outcome {
  int status = -1;  // exit status; 128 + signal when killed by one
  std::string out;  // everything written to stdout
  std::string err;  // everything written to stderr
  bool timed_out = false;  // killed after the deadline of finish()
};

class Child {
 public:
  // Starts program with args (argv[0] is added); stdin is empty.
  Child(const std::string& program, const std::vector<std::string>& args);
  ~Child();  // kills the child if it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads output until stdout holds text or timeout_ms pass; true when it
  // does.
  bool wait_for_stdout(const std::string& text, int timeout_ms);
  // Sends the interrupt a user's Ctrl-C sends.
  void interrupt();
  // Waits up to timeout_ms for the child to end and collects all output;
  // kills it past the deadline.
  Outcome finish(int timeout_ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs program to its end (at most timeout_ms).
Outcome run(const std::string& program, const std::vector<std::string>& args,
            int timeout_ms = 15000);

}  // namespace cli_test

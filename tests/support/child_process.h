// A program started by a test or a benchmark, with its stdout and stderr
// captured in files of the temporary folder. The platform parts (starting,
// signalling, waiting) live in child_process_posix.cpp and
// child_process_win.cpp, chosen by CMake; the rest in child_process.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct Outcome {
  int status = -1;  // exit status; 128 + signal when killed by one
  std::string out;  // everything written to stdout
  std::string err;  // everything written to stderr
  bool timed_out = false;  // killed after the deadline of finish()
};

class Child {
 public:
  // Starts program with args (argv[0] is added); stdin is empty. Throws
  // std::runtime_error when it cannot.
  Child(const std::string& program, const std::vector<std::string>& args);
  ~Child();  // kills the child if it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // What the child wrote so far, read as text: on Windows, where the child
  // writes its streams in text mode, "\r\n" becomes "\n", so tests compare
  // the same text on every platform.
  std::string out() const;
  std::string err() const;

  // Waits up to timeout_ms until stdout holds text; false when the deadline
  // passes or the child ends without writing it.
  bool wait_for_stdout(const std::string& text, int timeout_ms);
  // The same with a test of all of stdout so far.
  bool wait_for_stdout(const std::function<bool(const std::string&)>& seen, int timeout_ms);

  // What a user's Ctrl-C sends (SIGINT; Ctrl-Break on Windows, the console
  // event that can be aimed at one process group).
  void interrupt();
  // What an operator's polite stop sends (SIGTERM; Ctrl-Break on Windows).
  void request_stop();

  // Stops the child where it stands, as Ctrl-Z or a heavily loaded machine
  // does (SIGSTOP; on Windows its main thread is suspended), and lets it go
  // on (SIGCONT; the thread resumed).
  void suspend();
  void resume();

  // Waits up to timeout_ms (< 0: for ever) for the child to end, without
  // killing it; true once it has. Benchmarks time a run up to here.
  bool wait(int timeout_ms) { return ended(timeout_ms); }

  // Waits up to timeout_ms for the child to end; kills it past the deadline.
  Outcome finish(int timeout_ms);

 private:
  struct Process;  // the platform's handle of the running program

  // Platform parts.
  // Waits up to timeout_ms (< 0: for ever) and records the exit status;
  // true once the child has ended.
  bool ended(int timeout_ms);
  void kill();
  static std::string as_text(std::string written);

  std::string out_path_, err_path_;
  std::unique_ptr<Process> process_;
  std::optional<int> status_;  // set once the child has ended and was reaped
};

// Runs program to its end (at most timeout_ms; a negative timeout waits as
// long as it takes and returns the moment the program ends, for timing).
Outcome run(const std::string& program, const std::vector<std::string>& args,
            int timeout_ms = 15000);

// A path in the temporary folder, unique to this call, also among programs
// running side by side.
std::string temp_path(const std::string& suffix);

}  // namespace testing_support

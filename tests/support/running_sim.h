// The simulator executable started from a test: on a free port (--port 0),
// its port read from the line it prints once listening.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

namespace testing_support {

// A simulator that runs for the life of the object.
class RunningSim {
 public:
  // Adds "--port 0" unless args name a port; throws std::runtime_error when
  // no listening line shows up within 10 s.
  explicit RunningSim(std::vector<std::string> args);

  int port() const { return port_; }
  Child& process() { return process_; }

 private:
  Child process_;
  int port_ = 0;
};

// A simulator run that is expected to end by itself (bad options, --help, a
// busy port), at most timeout_ms.
Outcome run_sim(const std::vector<std::string>& args, int timeout_ms = 5000);

}  // namespace testing_support

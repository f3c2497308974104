// Starts tolvexa-edge-sim as a child process for a benchmark and stops it
// again. Benchmarks run on Linux only, so this is POSIX.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

class SimProcess {
 public:
  // Starts the simulator with the given arguments (add "--port 0" for a
  // free port) and waits for its "listening on" line.
  SimProcess(const std::string& exe, const std::vector<std::string>& args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Runs a program to its end; returns its exit status (-1 when it died of a
// signal) and what it wrote on stdout.
struct RunResult {
  int status = -1;
  std::string out;
};
RunResult run_capture(const std::string& exe, const std::vector<std::string>& args);

// Resident set size of this process, in KiB.
long rss_kib();

}  // namespace bench

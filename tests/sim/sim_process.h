// Running the simulator executable from a test: started with --port 0, its
// port read from the line it prints once listening.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace sim_test {

// A file path under the test's temporary folder, unique to the running
// test and to this call.
std::string temp_path(const std::string& suffix);
std::string read_text(const std::string& path);

// A simulator that runs for the life of the object.
class RunningSim {
 public:
  // Adds "--port 0" unless args name a port; fails the test (throws) when
  // no listening line shows up within 5 s.
  explicit RunningSim(std::vector<std::string> args);

  int port() const { return port_; }
  ChildProcess& process() { return *process_; }
  std::string stderr_text() const { return read_text(err_path_); }

 private:
  std::string out_path_, err_path_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

// A simulator run that is expected to end by itself (bad options, --help, a
// busy port): its exit status and both outputs.
struct Finished {
  int status = -1;
  std::string out, err;
};
Finished run_to_end(const std::vector<std::string>& args);

}  // namespace sim_test

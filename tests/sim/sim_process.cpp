/*
 * Starts the simulator executable as a child process for tests, with its stdout and stderr sent to
 * temporary files named after the running test. RunningSim polls the stdout file until the
 * listening line is complete and takes the port printed after it. run_to_end waits for a run that
 * ends by itself and then reads both files.
 */
#include "sim_process.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace sim_test {
namespace {

// The port number follows this prefix directly, and the constructor parses it with std::stoi.
const std::string kListening = "tolvexa-edge-sim listening on 127.0.0.1:";
constexpr std::chrono::seconds kStartLimit{5};

}  // namespace

std::string temp_path(const std::string& suffix) {
  // Counts calls within the process, so two paths asked for in one test still differ, e.g.
  // ..._0.out and ..._1.err.
  static std::atomic<int> counter{0};
  // ctest runs each test in a process of its own, possibly side by side:
  // the test's name keeps their files apart.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  // Keeps only letters, digits and dots, so a parameterised name such as Suite/Case.Run/1 becomes
  // Suite_Case.Run_1, which can go in a file name.
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '.'; }, '_');
  return ::testing::TempDir() + "edge_sim_" + name + "_" + std::to_string(counter++) + suffix;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

RunningSim::RunningSim(std::vector<std::string> args)
    : out_path_(temp_path(".out")), err_path_(temp_path(".err")) {
  if (std::find(args.begin(), args.end(), "--port") == args.end()) {
    args.insert(args.end(), {"--port", "0"});
  }
  process_ = std::make_unique<ChildProcess>(EDGE_SIM_EXE, args, out_path_, err_path_);
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string out = read_text(out_path_);
    const auto at = out.find(kListening);
    // The line is used only once its newline has been written, so a port number still being
    // printed is never read half-way.
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
      port_ = std::stoi(out.substr(at + kListening.size()));
      return;
    }
    // A child that exits early ends the polling at once rather than after the full limit, and the
    // throw below then carries its stderr.
    if (process_->wait_for(std::chrono::milliseconds(5))) break;  // it ended instead
  }
  throw std::runtime_error("simulator did not start listening; stderr: " + stderr_text());
}

Finished run_to_end(const std::vector<std::string>& args) {
  const std::string out = temp_path(".out");
  const std::string err = temp_path(".err");
  Finished f;
  {
    ChildProcess p(EDGE_SIM_EXE, args, out, err);
    // When the child has not ended within the limit, wait_for gives no value and the status stays
    // -1; the inner scope ends the ChildProcess object before the outputs are read.
    f.status = p.wait_for(kStartLimit).value_or(-1);
  }
  f.out = read_text(out);
  f.err = read_text(err);
  return f;
}

}  // namespace sim_test

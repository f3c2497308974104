/*
 * Starts the simulator executable as a child process on a port it picks itself, then blocks until
 * its stdout holds a complete listening line and reads the port from it; run_sim instead runs the
 * executable to its end under a timeout.
 */
#include "running_sim.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace testing_support {
namespace {

const std::string kSimulator = TOLVEXA_EDGE_SIM_PATH;
const std::string kListening = "tolvexa-edge-sim listening on 127.0.0.1:";

std::vector<std::string> on_a_free_port(std::vector<std::string> args) {
  // An existing "--port" is left as it is, so a test may choose its own port.
  if (std::find(args.begin(), args.end(), "--port") == args.end()) {
    args.insert(args.end(), {"--port", "0"});
  }
  return args;
}

}  // namespace

RunningSim::RunningSim(std::vector<std::string> args)
    : process_(kSimulator, on_a_free_port(std::move(args))) {
  const bool listening = process_.wait_for_stdout(
      [this](const std::string& out) {
        // The port counts once its line is whole.
        const auto at = out.find(kListening);
        if (at == std::string::npos || out.find('\n', at) == std::string::npos) return false;
        port_ = std::stoi(out.substr(at + kListening.size()));
        return true;
      },
      10000);
  if (!listening) {
    throw std::runtime_error("simulator did not start listening; stderr: " + process_.err());
  }
}

Outcome run_sim(const std::vector<std::string>& args, int timeout_ms) {
  return run(kSimulator, args, timeout_ms);
}

}  // namespace testing_support

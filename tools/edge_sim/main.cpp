// tolvexa-edge-sim: a stand-in for the edge daemon's management port, for
// tests, benchmarks and demos. The only place that prints failures.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

#include "netcat.h"
#include "netcat/standard_streams.h"
#include "options.h"
#include "server.h"
#include "sim_error.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

extern "C" void on_signal(int) { g_stop = 1; }

// Writes text to stdout at once; output that cannot be written (a closed
// or full standard output) ends the run, since scripts wait for it.
void print_now(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return;
  const int err = errno;
  std::clearerr(stdout);
  throw edge_sim::SimError(std::string("cannot write to standard output") +
                           (err ? std::string(": ") + std::strerror(err) : std::string()));
}

edge_sim::EdgeState initial_state(const edge_sim::Settings& s) {
  edge_sim::EdgeState state;
  if (s.rows_file) {
    state.peers = edge_sim::peers_from_file(*s.rows_file);
  } else if (s.peers) {
    state.peers = edge_sim::generated_peers(*s.peers);
  } else {
    state.peers = edge_sim::demo_peers();
  }
  state.key = s.key;
  state.started = static_cast<std::int64_t>(std::time(nullptr));
  state.event_interval_ms = s.event_interval_ms;
  state.change = s.change;
  state.churn = s.churn;
  return state;
}

int run(const std::vector<std::string>& args) {
  const edge_sim::Settings settings = edge_sim::parse_command_line(args);
  if (settings.help) {
    print_now(edge_sim::usage_text());
    return 0;
  }
  if (settings.version) {
    print_now("tolvexa-edge-sim " TOLVEXA_VERSION "\n");
    return 0;
  }
  edge_sim::Server server(settings, initial_state(settings),
                          [](const std::string& line) { std::cerr << line << std::endl; });
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
#ifdef SIGBREAK
  // Ctrl+Break: the stop a Windows console can aim at one process group.
  std::signal(SIGBREAK, on_signal);
#endif
  // Scripts and tests read the port from this line, so it is the only
  // thing on stdout and goes out at once.
  print_now("tolvexa-edge-sim listening on 127.0.0.1:" + std::to_string(server.port()) + "\n");
  server.run(g_stop);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the server's socket exists, which would otherwise take a closed
  // standard descriptor.
  netcat::hold_standard_streams();
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const edge_sim::UsageError& e) {
    std::cerr << edge_sim::usage_line() << "tolvexa-edge-sim: error: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {  // SimError, a port out of range, socket failures
    std::cerr << "tolvexa-edge-sim: " << e.what() << "\n";
    return 1;
  }
}

// What the command line asks of the simulator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace edge_sim {

struct Settings {
  int port = 5644;
  std::optional<long> peers;             // generated peers instead of the demo set
  std::optional<std::string> rows_file;  // "edges" rows from a JSON file
  double change = 0.0;  // share of the peers whose "last_seen" moves on each answer
  double churn = 0.0;   // share of the peers replaced by new ones each answer
  std::optional<std::string> key;        // management password; never logged
  int event_interval_ms = 1000;
  bool verbose = false;
  bool help = false;
  bool version = false;

  // Fault switches; each composes with the others.
  int delay_ms = 0;
  long row_delay_us = 0;
  double drop = 0.0;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> error;
  int replacing = 0;
  bool late_copy = false;
  bool oversize = false;
  bool malformed = false;
  bool foreign = false;
  bool silent = false;
  bool endless = false;
  bool chaos = false;
};

}  // namespace edge_sim

// What the simulated edge answers: its state and its commands, before any
// fault switch bends the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peers.h"
#include "wire.h"

namespace edge_sim {

struct EdgeState {
  std::vector<PeerRow> peers;
  std::optional<std::string> key;  // requests must carry it when set
  std::int64_t started = 0;        // Unix seconds; supernode uptimes count from it
  int trace_level = 2;             // "verbose"
  int event_interval_ms = 1000;    // "event_interval_ms"
  // --change and --churn: shares of the peers changed in each answer after
  // the first, taken in turn.
  double change = 0.0;
  double churn = 0.0;
  long answers = 0;        // "edges" answers given
  long next_peer = 0;      // index of the next generated peer --churn adds
};

// The subscription topics this edge offers.
const std::vector<std::string>& topics();

// Answers one request: rows, an error reply, or an accepted subscription.
// A wrong key, unknown commands and topics, writes to read-only commands
// and unusable values get an error reply.
Answer respond(EdgeState& state, const Request& req, std::int64_t now);

}  // namespace edge_sim

// Helpers of the end-to-end tests: run tolvexa-query against a scripted edge.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"
#include "scripted_edge.h"

namespace cli_test {

// Path of the tolvexa-query executable under test.
inline const std::string kQuery = TOLVEXA_QUERY_PATH;

// Runs tolvexa-query with "-t <port of edge>" before args.
inline testing_support::Outcome query(const testing_support::ScriptedEdge& edge,
                                      std::vector<std::string> args, int timeout_ms = 15000) {
  args.insert(args.begin(), {"-t", std::to_string(edge.port())});
  return testing_support::run(kQuery, args, timeout_ms);
}

// The request texts the edge received.
inline std::vector<std::string> request_texts(const testing_support::ScriptedEdge& edge) {
  std::vector<std::string> out;
  for (const auto& r : edge.requests()) out.push_back(r.text);
  return out;
}

}  // namespace cli_test

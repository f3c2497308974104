// Failures of the simulator. Everything below main() throws; only main()
// prints, and picks the exit status from the kind.
#pragma once

#include <stdexcept>

namespace edge_sim {

// A failure with a message fit for the user (exit status 1).
class SimError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bad command line: unknown option, missing or unusable value (exit
// status 2, with a hint to --help).
class UsageError : public SimError {
 public:
  using SimError::SimError;
};

}  // namespace edge_sim

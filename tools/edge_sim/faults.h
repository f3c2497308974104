// The fault switches: how one answer is bent and what is sent around it.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "settings.h"
#include "wire.h"

namespace edge_sim {

// What happens to one answer. The server sends, in this order: the late
// copy, the "replacing" replies, the oversize and the malformed datagram,
// the foreign copy, and then the (possibly bent) answer itself.
struct FaultPlan {
  bool silent = false;
  std::optional<std::string> error;  // replaces the answer with this error reply
  bool subscribe_instead = false;    // replaces the answer with "subscribe"
  bool partial = false;              // "begin" and some rows, then nothing
  bool endless = false;              // "begin", then the rows over and over, never "end"
  bool late_copy = false;
  int replacing = 0;
  bool oversize = false;
  bool malformed = false;
  bool foreign = false;
};

// The plan the command line's switches ask for every answer.
FaultPlan fixed_plan(const Settings& s);

// Adds one fault, picked at random, to the plan (or none: a normal answer
// is one of the picks).
void add_chaos(FaultPlan& plan, std::mt19937_64& rng);

// The plan's faults as a short label for the request log ("silent",
// "error+late-copy", ...), or "none".
std::string fault_label(const FaultPlan& plan);

// The answer the plan lets through: an error or "subscribe" in its place,
// or cut after a random number of rows.
Answer bend(Answer answer, const FaultPlan& plan, std::mt19937_64& rng);

// A datagram over the size limit that carries the tag; a client must see
// that it is too long, never parse it in part.
std::string oversize_datagram(const std::string& tag);
// A reply cut short: JSON that does not parse, so its tag cannot be read.
std::string malformed_datagram(const std::string& tag);

}  // namespace edge_sim

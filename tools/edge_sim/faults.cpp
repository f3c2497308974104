/*
 * Builds and applies the fault plan for one answer. fixed_plan copies the command line's switches,
 * which do not include partial or subscribe_instead. add_chaos can add those two or any other
 * single fault, on top of what is already set. fault_label names the plan for the log, bend swaps
 * or cuts the answer, and the two datagram helpers make the extra datagrams sent before it.
 */
#include "faults.h"

namespace edge_sim {

FaultPlan fixed_plan(const Settings& s) {
  FaultPlan p;
  p.silent = s.silent;
  p.endless = s.endless;
  p.error = s.error;
  p.late_copy = s.late_copy;
  p.replacing = s.replacing;
  p.oversize = s.oversize;
  p.malformed = s.malformed;
  p.foreign = s.foreign;
  return p;
}

void add_chaos(FaultPlan& plan, std::mt19937_64& rng) {
  enum Pick { normal, silence, error, malformed, oversize, foreign, late_copy, partial,
              subscribe, kPicks };
  // Each of the nine picks has a chance of 1 in 9; normal falls to default and adds nothing.
  switch (std::uniform_int_distribution<int>(0, kPicks - 1)(rng)) {
    case silence: plan.silent = true; break;
    case error: plan.error = "chaos: simulated failure"; break;
    case malformed: plan.malformed = true; break;
    case oversize: plan.oversize = true; break;
    case foreign: plan.foreign = true; break;
    case late_copy: plan.late_copy = true; break;
    case partial: plan.partial = true; break;
    case subscribe: plan.subscribe_instead = true; break;
    default: break;
  }
}

// Names follow a fixed order whatever order the faults were set in: an error together with a late
// copy gives "error+late-copy".
std::string fault_label(const FaultPlan& plan) {
  std::string label;
  auto add = [&](bool on, const char* name) {
    if (!on) return;
    if (!label.empty()) label += '+';
    label += name;
  };
  add(plan.silent, "silent");
  add(plan.error.has_value(), "error");
  add(plan.subscribe_instead, "subscribe");
  add(plan.partial, "partial");
  add(plan.endless, "endless");
  add(plan.late_copy, "late-copy");
  add(plan.replacing > 0, "replacing");
  add(plan.oversize, "oversize");
  add(plan.malformed, "malformed");
  add(plan.foreign, "foreign");
  return label.empty() ? "none" : label;
}

Answer bend(Answer answer, const FaultPlan& plan, std::mt19937_64& rng) {
  const std::string& tag = answer.tag;
  // The checks run in order, so an error hides subscribe_instead and partial, and subscribe hides
  // partial.
  if (plan.error) return error_answer(tag, *plan.error);
  if (plan.subscribe_instead) return subscribe_answer(tag);
  if (plan.partial) {
    // An answer that is not rows keeps its kind and tag but loses all its datagrams, so nothing of
    // it is sent.
    if (answer.kind != Answer::Kind::rows) return Answer{answer.kind, tag, {}};
    // Keep "begin" and 0..all rows; "end" never comes.
    const size_t rows = answer.datagrams.size() - 2;
    const size_t kept = std::uniform_int_distribution<size_t>(0, rows)(rng);
    answer.datagrams.resize(1 + kept);
  }
  return answer;
}

std::string oversize_datagram(const std::string& tag) {
  // The padding alone is kMaxReply characters long, so the whole text, tag and keys included, goes
  // over the limit.
  nlohmann::ordered_json j{{"_tag", tag}, {"_type", "row"}, {"padding", std::string(kMaxReply, 'x')}};
  return json_text(j);
}

std::string malformed_datagram(const std::string& tag) {
  // The first 20 characters of a real "begin" reply, which leaves its JSON unclosed.
  return reply(tag, "begin").substr(0, 20);
}

}  // namespace edge_sim

/*
 * Answers one management request from the simulated edge's state. respond passes the request to
 * serve and turns any Refusal into an error answer. serve checks the key, accepts subscriptions to
 * the topics in topics(), and looks the command up in kCommands. A write is applied first and the
 * command's read runs after it, so the answer to a write shows the value just set. Before an
 * "edges" read, evolve may move or replace peers, and it keeps its place in the rotation in
 * EdgeState.answers and next_peer.
 */
#include "commands.h"

#include <charconv>

namespace edge_sim {
namespace {

using ojson = nlohmann::ordered_json;

// A request the edge understood but refuses; the text goes into the error
// reply.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

int integer_argument(const std::string& command, const std::string& args, int lo, int hi) {
  int n = 0;
  const char* last = args.data() + args.size();
  auto [end, ec] = std::from_chars(args.data(), last, n);
  // from_chars has already run, but an empty value is reported first, as a missing value rather
  // than a bad number.
  if (args.empty()) throw Refusal(command + ": a write needs a value");
  // end != last rejects trailing text such as "3x", and any from_chars error, overflow included,
  // counts as not a number. For example, "verbose 5" is refused against the range 0 to 4.
  if (ec != std::errc() || end != last || n < lo || n > hi) {
    throw Refusal(command + ": '" + args + "' is not a number from " + std::to_string(lo) +
                  " to " + std::to_string(hi));
  }
  return n;
}

// One row of the command table: read always builds the answer, and write, when present, runs
// before it.
struct Command {
  const char* name;
  const char* help;
  void (*read)(const EdgeState&, std::int64_t now, RowsBuilder&);
  void (*write)(EdgeState&, const std::string& args);  // nullptr: read-only
};

// Declared ahead of the table because the table names read_help and read_help walks the table.
void read_help(const EdgeState&, std::int64_t, RowsBuilder& out);

const Command kCommands[] = {
    {"edges", "list the peers this edge knows",
     [](const EdgeState& s, std::int64_t now, RowsBuilder& out) {
       out.reserve(s.peers.size());
       std::string members;  // reused: one allocation per row, for the datagram
       for (const PeerRow& p : s.peers) {
         members.clear();
         append_row_members(p, now, members);
         out.add_members(members);
       }
     },
     nullptr},
    {"supernodes", "list the supernodes this edge knows",
     [](const EdgeState& s, std::int64_t now, RowsBuilder& out) {
       for (const ojson& row : supernode_rows(now, s.started)) out.add(row);
     },
     nullptr},
    {"verbose", "show the log level; write 'verbose N' to set it (0 to 4)",
     [](const EdgeState& s, std::int64_t, RowsBuilder& out) {
       out.add(ojson{{"traceLevel", s.trace_level}});
     },
     [](EdgeState& s, const std::string& args) {
       s.trace_level = integer_argument("verbose", args, 0, 4);
     }},
    {"event_interval_ms", "show the time between subscription events; write to set it",
     [](const EdgeState& s, std::int64_t, RowsBuilder& out) {
       out.add(ojson{{"event_interval_ms", s.event_interval_ms}});
     },
     [](EdgeState& s, const std::string& args) {
       s.event_interval_ms = integer_argument("event_interval_ms", args, 1, 3600000);
     }},
    {"help", "list the commands of this edge", read_help, nullptr},
};

// One row per command, in table order, "help" included.
void read_help(const EdgeState&, std::int64_t, RowsBuilder& out) {
  for (const Command& c : kCommands) out.add(ojson{{"cmd", c.name}, {"help", c.help}});
}

// Exact, case-sensitive match by linear search; nullptr leads serve to refuse the command as
// unknown.
const Command* find_command(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// Before each "edges" answer after the first: --change moves the
// "last_seen" of its share of the peers on by a second, --churn replaces
// its share by new peers; each takes the next peers in turn.
void evolve(EdgeState& s) {
  const long n = static_cast<long>(s.peers.size());
  // answers is incremented even when the function returns here, so the first evolving call leaves
  // the peers as they are.
  if (s.answers++ == 0 || n == 0) return;
  // Rounds to the nearest count: a share of 0.25 of 10 peers is 2.5 + 0.5, which truncates to 3.
  const auto share = [n](double p) { return static_cast<long>(p * static_cast<double>(n) + 0.5); };
  const long changed = share(s.change);
  // The rotation starts at index changed. With changed 3 and n 10, the second answer touches peers
  // 3, 4, 5, the third 6, 7, 8, and the fourth 9, 0, 1.
  for (long k = 0; k < changed; ++k) {
    s.peers[static_cast<size_t>(((s.answers - 1) * changed + k) % n)].seen_shift += 1;
  }
  const long churned = share(s.churn);
  // New peers are numbered from at least the initial count and go up by one with each replacement,
  // so no index is handed out twice.
  if (s.next_peer < n) s.next_peer = n;
  for (long k = 0; k < churned; ++k) {
    const long at = ((s.answers - 1) * churned + k) % n;
    s.peers[static_cast<size_t>(at)] = generated_peer(s.next_peer++, n);
  }
}

// The answer of a request the edge accepts; throws Refusal otherwise.
Answer serve(EdgeState& state, const Request& req, std::int64_t now) {
  // Checked before everything else, subscriptions included.
  if (state.key && req.key != state.key) throw Refusal("badauth");
  if (req.type == 's') {
    for (const std::string& t : topics()) {
      if (req.command == t) return subscribe_answer(req.tag);
    }
    throw Refusal("unknown topic '" + req.command + "'");
  }
  const Command* cmd = find_command(req.command);
  if (!cmd) throw Refusal("unknown command '" + req.command + "'");
  // integer_argument throws before the assignment, so a refused write leaves the state unchanged.
  if (req.type == 'w') {
    if (!cmd->write) throw Refusal(std::string(cmd->name) + " is read-only");
    cmd->write(state, req.args);
  }
  // Only "edges" reads with --change or --churn call evolve, so only those count in answers.
  if (req.type == 'r' && req.command == "edges" && (state.change > 0 || state.churn > 0)) {
    evolve(state);
  }
  RowsBuilder rows(req.tag);
  cmd->read(state, now, rows);
  return rows.finish();
}

}  // namespace

const std::vector<std::string>& topics() {
  static const std::vector<std::string> kTopics{"peer"};
  return kTopics;
}

// Only a Refusal becomes an error reply; any other exception passes to the caller.
Answer respond(EdgeState& state, const Request& req, std::int64_t now) {
  try {
    return serve(state, req, now);
  } catch (const Refusal& e) {
    return error_answer(req.tag, e.what());
  }
}

}  // namespace edge_sim

// The peers the simulated edge knows, kept ready to send: each "edges" row
// is serialised once, and only its moving times are written per answer, so
// an answer of 100,000 rows is framed in milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace edge_sim {

// A time the edge refreshes on a period (a keep-alive, a query): its value
// is the latest multiple of the period, shifted by phase, not after now.
// So it stays within period seconds of now and moves on as time passes.
struct Clock {
  std::int32_t period_s = 1;
  std::int32_t phase_s = 0;
  std::int64_t at(std::int64_t now) const { return now - (now + phase_s) % period_s; }
};

struct PeerRow {
  std::string members;  // the fixed members as JSON text, without braces
  // Demo and generated peers get "last_p2p", "last_sent_query" and
  // "last_seen" from these clocks; rows from a file keep what they hold.
  bool moving_times = false;
  std::array<Clock, 3> clocks{};
  // Seconds added to "last_seen" (--change).
  std::int64_t seen_shift = 0;
  // What an event says about the peer.
  std::string desc, macaddr, sockaddr;
};

// A dozen named peers of a home-and-office network.
std::vector<PeerRow> demo_peers();
// n peers with unique names and addresses, made from their index.
std::vector<PeerRow> generated_peers(long n);
// The i-th of them (any i from 0 on: a peer of its own beyond n too).
PeerRow generated_peer(long i, long n);
// The rows of a file holding a JSON array of objects; throws SimError when
// the file is unreadable, is not such an array, or a row cannot fit into
// one reply datagram.
std::vector<PeerRow> peers_from_file(const std::string& path);

// Appends the row's members as JSON text (no braces) to out, times taken
// at now.
void append_row_members(const PeerRow& peer, std::int64_t now, std::string& out);

// The supernodes this edge knows; uptimes grow from the simulator's start.
std::vector<nlohmann::ordered_json> supernode_rows(std::int64_t now, std::int64_t started);

}  // namespace edge_sim

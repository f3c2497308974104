// The management protocol's shared vocabulary: rows, call outcomes, the
// failures every operation reports, and how a JSON value reads as text.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace netcat {

// One row of an answer: the members of a "row" datagram without "_tag" and
// "_type". Member order carries no meaning.
using Row = nlohmann::json;
using Rows = std::vector<Row>;

// ---- Failures -------------------------------------------------------------

// Base of every failure the module reports; what() is the message text.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No datagram arrived within the receive timeout. Callers tell it apart
// from other failures (the command-line tool prints it on stdout).
class Timeout : public Failure {
 public:
  using Failure::Failure;
};

// The operating system reported an error on the socket; the message carries
// the system's own reason (for instance "Connection refused").
class SocketError : public Failure {
 public:
  using Failure::Failure;
};

// The system dropped datagrams meant for the client while a call ran (its
// receive buffer overflowed in a burst), so rows may be missing: the call
// fails rather than return a short list. Only Linux counts such drops.
class DatagramsDropped : public Failure {
 public:
  using Failure::Failure;
};

// A datagram or reply sequence that breaks the management protocol, the
// edge's own "error" replies ("Error: {}"), and an answer past
// kMaxAnswerBytes.
class ProtocolError : public Failure {
 public:
  using Failure::Failure;
};

// ---- Call outcome ---------------------------------------------------------

// What a request yields: the rows in the order they arrived, or an accepted
// subscription.
struct CallOutcome {
  bool subscribed = false;
  Rows rows;

  static CallOutcome Subscribed() { return CallOutcome{true, {}}; }
  static CallOutcome FromRows(Rows r) { return CallOutcome{false, std::move(r)}; }
};

// Largest reply datagram the protocol allows, in bytes.
constexpr std::size_t kMaxDatagram = 1024;

// Most row bytes (datagrams as received) one answer may bring: some 270,000
// peers of the edge's usual ~250 bytes, 2.7 times what 100,000 need (and
// 65,536 rows even at the largest datagram). Rows that keep coming past it
// fail the call, so an answer that never ends cannot take all memory.
constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;

// ---- Values as text -------------------------------------------------------

// A value as compact JSON on one line, for debug rows, messages and cells.
// It never throws: text that is not UTF-8 (which a parsed reply cannot
// hold) would come out with U+FFFD in place of the bad bytes. Json is
// nlohmann::json or nlohmann::ordered_json.
template <typename Json>
std::string compact_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// How a value reads where plain text is wanted: a JSON string as its text,
// any other value as compact JSON (5, true, null, {"a":1}), so nothing the
// edge sends is hidden.
inline std::string value_text(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : compact_json(value);
}

}  // namespace netcat

// The management protocol's shared vocabulary: rows, call outcomes, the
// failures every operation reports, and how a JSON value reads as text.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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

// The edge cannot be reached: nothing listens on its port (the system
// answered a request with "port unreachable"), or no route leads there.
// The message names the address and port asked and the system's reason.
class Unreachable : public SocketError {
 public:
  using SocketError::SocketError;
};

// The whole call took longer than its bound (JsonUDP::call_limit_ms): the
// edge kept sending, but too slowly or without end. Unlike Timeout, the
// edge was not silent.
class CallTooLong : public Failure {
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

// The caller's cancel flag (JsonUDP::cancel) was set while the call ran or
// before it began.
class Cancelled : public Failure {
 public:
  using Failure::Failure;
};

// A datagram or reply sequence that breaks the management protocol, an
// answer past kMaxAnswerBytes, and (as EdgeError) the edge's own "error"
// replies.
class ProtocolError : public Failure {
 public:
  using Failure::Failure;
};

// The edge answered a request with an "error" reply. word() is its "error"
// member as received: a JSON string's text ("badauth" when the request
// carried no management password, or a wrong one), any other value as its
// JSON text. It is the edge's text, to compare, not to show: the message,
// "Error: {word}", holds it escaped by one_line().
class EdgeError : public ProtocolError {
 public:
  explicit EdgeError(std::string word);
  const std::string& word() const { return word_; }

 private:
  std::string word_;
};

// The edge's word for a request whose management password it refused:
// none was given, or another.
constexpr std::string_view kBadauth = "badauth";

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
//
// Everything the edge sends that is shown as text (table and window cells,
// debug rows, the edge's words in messages) comes through one_line(), by
// way of compact_json() and value_text(), so it is escaped by one rule.

// Text made safe for one line of a terminal or a cell, whatever the edge
// put in it: the characters a terminal or a text view obeys instead of
// showing become JSON-style escapes ("\n", "\t", "\u001b", "\u202e");
// every byte that is not UTF-8 becomes U+FFFD; everything else is kept as
// it is. Obeyed are the C0 controls, DEL, the C1 controls (U+0080..U+009F;
// U+009B is a one-byte CSI to some terminals), the line and paragraph
// separators (U+2028, U+2029), which break a cell's line, and the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069), which reorder the text around them ("rlo" U+202E
// "exe.txt" shows as "rlotxt.exe"). The escapes are JSON's, so compact JSON
// stays valid JSON, with the same value, through it.
std::string one_line(std::string_view text);
// Appends one_line(text) to out.
void append_one_line(std::string& out, std::string_view text);

// A value as compact JSON on one line, for debug rows, messages and cells,
// made safe by one_line(). It never throws: text that is not UTF-8 (which a
// parsed reply cannot hold) would come out with U+FFFD in place of the bad
// bytes. Json is nlohmann::json or nlohmann::ordered_json.
template <typename Json>
std::string compact_json(const Json& value) {
  return one_line(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// How a value reads where it is shown as text: a JSON string as its text,
// any other value as compact JSON (5, true, null, {"a":1}), so nothing the
// edge sends is hidden; either made safe by one_line().
inline std::string value_text(const nlohmann::json& value) {
  return value.is_string() ? one_line(value.get_ref<const std::string&>()) : compact_json(value);
}

inline EdgeError::EdgeError(std::string word)
    : ProtocolError("Error: " + one_line(word)), word_(std::move(word)) {}

}  // namespace netcat

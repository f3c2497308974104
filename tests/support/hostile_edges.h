// Edges that send what no honest edge would: text that would steer a
// terminal or a text view, and replies out of place. The tool's and the
// window's tests run the same edges, each front end with its own
// expectations, in one table each; a new hostile behaviour is a new script
// here and a row in those tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "scripted_edge.h"

namespace testing_support::hostile {

using Script = ScriptedEdge::Script;

// One text with what steers a terminal or a text view: a window title
// (OSC ... BEL), a screen clear (CSI 2J), a carriage return, DEL, the
// one-byte C1 CSI (U+009B), a right-to-left override (U+202E) and a line
// separator (U+2028). Constant, so that tables of cases built before main
// can use it.
inline constexpr char kSteering[] =
    "title\x1b]0;owned\x07" "clear\x1b[2J\rcr\x7f" "del\xc2\x9b" "31mcsi\xe2\x80\xae" "rlo\xe2\x80\xa8" "ls";
// The same text as every front end must show it: each of those characters
// as an escape, the rest unchanged.
inline constexpr char kSteeringShown[] =
    "title\\u001b]0;owned\\u0007clear\\u001b[2J\\rcr\\u007fdel\\u009b31mcsi\\u202erlo\\u2028ls";

// A datagram that is not JSON (a string left open), with the C1 CSI and a
// right-to-left override where the parser's message quotes it, and what
// must show of that quote.
inline constexpr char kMalformed[] =
    "{\"_tag\": \"0\", \"_type\": \"row\", \"x\": \"\xc2\x9b" "31m\xe2\x80\xae" "rlo";
inline constexpr char kMalformedShown[] = "\\u009b31m\\u202erlo";

// Answers every request with an "error" reply carrying text.
Script error_reply(std::string text);
// "begin", one plain row, an "error" carrying text, "end".
Script error_in_answer(std::string text);
// "begin", then a reply of the given type.
Script type_after_begin(std::string type);
// "subscribe", then an event datagram whose "_type" is type.
Script event_of_type(std::string type);
// The request's rows, as an honest edge sends them.
Script rows(std::vector<nlohmann::json> rows);
// One datagram of exactly these bytes.
Script datagram(std::string bytes);

// Where text would steer a terminal: a description of its first character
// that is a control (other than the line feed that ends a line), a line or
// paragraph separator, a bidirectional control, or a byte that is not
// UTF-8; empty when there is none.
std::string steering_in(std::string_view text, bool line_feeds_allowed = true);

}  // namespace testing_support::hostile

// Internal: how single values are written as text, shared by the JSON
// writer, the text tables, the help listing, the messages that carry the
// edge's text, and the monitor window's cells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace netcat::text_form {

// A fraction in the shortest decimal form that reads back as the same
// double. It always shows a "." or an exponent ("100.0", "1e-05", "-0.0"),
// so a JSON reader takes it back as a fraction, not an integer. Values that
// JSON cannot express (infinities, NaN) are written "null"; parsed JSON
// never holds them.
std::string fraction(double value);

// The characters (code points) of UTF-8 text; throws netcat::Failure when
// the text is not well-formed UTF-8.
std::u32string code_points(std::string_view text);

// Text made safe for one line of a terminal or a table cell, whatever the
// edge put in it: the characters a terminal or a text view obeys instead of
// showing become JSON-style escapes ("\n", "\t", "\u001b", "\u202e"); every
// byte that is not UTF-8 becomes U+FFFD; everything else is kept as it is.
// Obeyed are the C0 controls, DEL, the C1 controls (U+0080..U+009F; U+009B
// is a one-byte CSI to some terminals), the line and paragraph separators
// (U+2028, U+2029), which break a cell's line, and the bidirectional
// controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069), which
// reorder the text around them. Because the escapes are JSON's, compact
// JSON text stays valid JSON through it.
std::string one_line(std::string_view text);

// How a value is written in a table cell or the help listing: text as
// one_line() gives it, fractions as fraction() does, integers in decimal,
// true, false and null as such, arrays and objects as compact JSON on one
// line.
std::string cell(const nlohmann::json& value);

// Appends "\u" and the four lower-case hex digits of a UTF-16 unit.
void append_u_escape(std::string& out, char32_t unit);

// The letter of JSON's short escape for a character ('n' for a line
// feed, ...), or 0 when it has none.
char short_escape(char32_t cp);

}  // namespace netcat::text_form

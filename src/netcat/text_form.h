// Internal: how single values are written as text, shared by the JSON
// writer, the text tables and the help listing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <simdjson.h>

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

// How a value is written in a table cell or the help listing: the text
// netcat::value_text() gives, as the window shows it, and fractions as
// fraction() writes them, so a table shows the same number as the JSON
// output.
std::string cell(const nlohmann::json& value);
// Appends the cell of a decoded value to out.
void append_cell(std::string& out, simdjson::dom::element value);

}  // namespace netcat::text_form

// Internal: JSON's escapes of single characters, shared by the escaping of
// the edge's text (one_line) and the tool's JSON writer.
#pragma once

#include <string>

namespace netcat::detail {

// The letter of JSON's short escape for a character ('n' for a line feed,
// ...), or 0 when it has none.
char short_escape(char32_t cp);

// Appends "\u" and the four lower-case hex digits of a UTF-16 unit.
void append_u_escape(std::string& out, char32_t unit);

}  // namespace netcat::detail

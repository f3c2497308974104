// Internal to the command-line tool: the width of text on a terminal.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace netcat::utf8 {

// Columns that text takes on a terminal: East Asian wide and fullwidth
// characters take two, combining and zero-width ones none, the rest one
// (a byte that is not UTF-8 one, as the U+FFFD that shows for it). The
// widths are utf8proc's, from the Unicode data, never the locale's, so a
// table is laid out the same everywhere.
std::size_t display_width(std::string_view s);

// The longest beginning of s that takes at most `columns` columns, and its
// width. Characters of width zero after the last one that fits stay with
// it (a combining accent is never cut from its letter).
std::pair<std::string_view, std::size_t> first_columns(std::string_view s, std::size_t columns);

}  // namespace netcat::utf8

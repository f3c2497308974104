/*
 * Measures and cuts UTF-8 text by terminal columns. display_width adds up the widths of the
 * characters, counting printable ASCII directly and sending every other byte through next_char.
 * next_char decodes one character with utf8proc and gives its width. first_columns walks the same
 * characters and stops before the first one that would exceed the limit.
 */
#include "text_width.h"

#include <utf8proc.h>

namespace netcat::utf8 {

namespace {

// Width and byte length of the character at the start of s (non-empty).
std::pair<std::size_t, std::size_t> next_char(std::string_view s) {
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t len = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                                static_cast<utf8proc_ssize_t>(s.size()), &cp);
  // A byte that utf8proc cannot decode counts as one byte and one column, so both loops always
  // move forward and never stall on bad input.
  if (len <= 0) return {1, 1};
  return {static_cast<std::size_t>(utf8proc_charwidth(cp)), static_cast<std::size_t>(len)};
}

}  // namespace

std::size_t display_width(std::string_view s) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) {  // printable ASCII, the common case
      ++width;
      ++i;
      continue;
    }
    const auto [w, len] = next_char(s.substr(i));
    width += w;
    i += len;
  }
  return width;
}

std::pair<std::string_view, std::size_t> first_columns(std::string_view s, std::size_t columns) {
  std::size_t width = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto [w, len] = next_char(s.substr(i));
    // A width-zero character never fails this test, so combining marks after the last fitting
    // character are kept. With columns 1, "e", a combining accent, then "x" gives the first two,
    // width 1.
    if (width + w > columns) break;
    width += w;
    i += len;
  }
  return {s.substr(0, i), width};
}

}  // namespace netcat::utf8

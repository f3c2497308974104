// one_line(), the one escaping rule for every text from the edge that is
// shown.
#include <utf8proc.h>

#include "json_escape.h"
#include "netcat/protocol.h"

namespace netcat {
namespace {

bool steers(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
         cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// True when every byte is printable ASCII: the text is then kept as it is
// without decoding (the common case).
bool printable_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace

namespace detail {

char short_escape(char32_t cp) {
  switch (cp) {
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
  }
}

void append_u_escape(std::string& out, char32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += "0123456789abcdef"[(unit >> shift) & 0xF];
}

}  // namespace detail

void append_one_line(std::string& out, std::string_view text) {
  if (printable_ascii(text)) {
    out += text;
    return;
  }
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t len =
        utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (len <= 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for one byte that is not UTF-8
      ++i;
      continue;
    }
    const auto c = static_cast<char32_t>(cp);
    if (!steers(c)) {
      out.append(text.substr(i, static_cast<std::size_t>(len)));
    } else if (char e = detail::short_escape(c)) {
      out += '\\';
      out += e;
    } else {
      detail::append_u_escape(out, c);
    }
    i += static_cast<std::size_t>(len);
  }
}

std::string one_line(std::string_view text) {
  std::string out;
  append_one_line(out, text);
  return out;
}

}  // namespace netcat


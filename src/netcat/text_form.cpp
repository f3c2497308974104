// Text forms of single values, shared by the JSON writer, the text tables
// and the help listing; and one_line(), the one escaping rule for every
// text from the edge that is shown.
#include "text_form.h"

#include <charconv>
#include <cmath>

#include <utf8proc.h>

#include "netcat.h"
#include "utf8.h"

namespace netcat::text_form {

std::string fraction(double value) {
  if (!std::isfinite(value)) return "null";
  // std::to_chars without a format gives the shortest text that reads back
  // as the same double (fixed or exponent form, whichever is shorter).
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, res.ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::u32string code_points(std::string_view text) {
  if (auto bad = utf8::first_invalid(text)) {
    throw Failure("text is not valid UTF-8 (at byte " + std::to_string(*bad) + ")");
  }
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = p[i];
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

namespace {
const char kHex[] = "0123456789abcdef";
}  // namespace

void append_u_escape(std::string& out, char32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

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

std::string cell(const nlohmann::json& v) { return cell(JsonView(v)); }

std::string cell(const JsonView& v) {
  std::string out;
  append_cell(out, v);
  return out;
}

}  // namespace netcat::text_form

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

std::string one_line(std::string_view text) {
  if (printable_ascii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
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
    } else if (char e = text_form::short_escape(c)) {
      out += '\\';
      out += e;
    } else {
      text_form::append_u_escape(out, c);
    }
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace netcat

namespace netcat::text_form {

void append_cell(std::string& out, const JsonView& v) {
  using T = JsonView::Kind;
  switch (v.kind()) {
    case T::number_float:
      out += fraction(v.fraction());
      break;
    // Plain text and integers, the usual cells, go in without a copy: they
    // are what value_text() gives for them.
    case T::string:
      if (printable_ascii(v.text())) {
        out += v.text();
      } else {
        out += one_line(v.text());
      }
      break;
    case T::number_integer:
      out += std::to_string(v.integer());
      break;
    case T::number_unsigned:
      out += std::to_string(v.unsigned_integer());
      break;
    default:
      out += value_text(v);
      break;
  }
}

}  // namespace netcat::text_form

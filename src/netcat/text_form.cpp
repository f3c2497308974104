// Text forms of single values, shared by the JSON writer, the text tables
// and the help listing.
#include "text_form.h"

#include <charconv>
#include <cmath>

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

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return text.substr(0, i);
}

namespace {
const char kHex[] = "0123456789abcdef";
bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }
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

std::string one_line(std::string_view text) {
  bool clean = true;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == 0xC2) clean = false;  // 0xC2 leads U+0080..U+00BF
  }
  if (clean) return std::string(text);
  std::string out;
  std::size_t i = 0;
  for (char32_t cp : code_points(text)) {
    // Each character is copied byte for byte unless it is a control.
    const std::size_t len = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (!is_control(cp)) {
      out.append(text.substr(i, len));
    } else if (char e = short_escape(cp)) {
      out += '\\';
      out += e;
    } else {
      append_u_escape(out, cp);
    }
    i += len;
  }
  return out;
}

std::string cell(const nlohmann::json& v) {
  if (v.is_number_float()) return fraction(v.get<double>());
  return one_line(value_text(v));
}

}  // namespace netcat::text_form

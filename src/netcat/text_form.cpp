// Text forms of single values, shared by the JSON writer, the text tables
// and the help listing.
#include "text_form.h"

#include <charconv>
#include <cmath>

#include "netcat.h"
#include "netcat/row.h"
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

std::string cell(const nlohmann::json& v) {
  if (v.is_number_float()) return fraction(v.get<double>());
  return value_text(v);
}

}  // namespace netcat::text_form

namespace netcat::text_form {

void append_cell(std::string& out, simdjson::dom::element v) {
  namespace dom = simdjson::dom;
  switch (v.type()) {
    // Text and integers, the usual cells, go in without a copy.
    case dom::element_type::STRING:
      append_one_line(out, v.get_string().value_unsafe());
      break;
    case dom::element_type::INT64:
      out += std::to_string(v.get_int64().value_unsafe());
      break;
    case dom::element_type::UINT64:
      out += std::to_string(v.get_uint64().value_unsafe());
      break;
    default:
      out += cell(to_json(v));
      break;
  }
}

}  // namespace netcat::text_form

// The front end's JSON output form.
//
// Output form (results and events alike):
//   [
//       {
//           "a": 1, 
//           "b": "x"
//       }
//   ]
// Members sorted by name, four blanks of indent per level, ", " after every
// element but the last (so those lines end in a blank), ": " after a name,
// "[]" and "{}" for empty ones, and only ASCII: everything else is a \uXXXX
// escape with lower-case hex, characters past U+FFFF as surrogate pairs.
#include "netcat.h"
#include "text_form.h"

namespace netcat {
namespace {

// True when every byte is printable ASCII other than the quote and the
// backslash: the text is then written as it stands (the common case).
bool plain(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

void write_string(std::string& out, const std::string& text) {
  out += '"';
  if (plain(text)) {
    out += text;
    out += '"';
    return;
  }
  for (char32_t cp : text_form::code_points(text)) {
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
    } else if (char e = text_form::short_escape(cp)) {
      out += '\\';
      out += e;
    } else if (cp > 0xFFFF) {
      const char32_t v = cp - 0x10000;
      text_form::append_u_escape(out, 0xD800 + (v >> 10));
      text_form::append_u_escape(out, 0xDC00 + (v & 0x3FF));
    } else {
      text_form::append_u_escape(out, cp);
    }
  }
  out += '"';
}

void write_value(std::string& out, const nlohmann::json& v, int level);

void newline(std::string& out, int level) {
  out += '\n';
  out.append(static_cast<std::size_t>(level) * 4, ' ');
}

// Writes the elements of an array or the members of an object, each on a
// line of its own; `each` writes one entry at the given level.
template <typename Range, typename Each>
void write_block(std::string& out, char open, char close, const Range& entries, int level,
                 Each each) {
  out += open;
  bool first = true;
  for (const auto& entry : entries) {
    if (!first) out += ", ";
    first = false;
    newline(out, level + 1);
    each(entry);
  }
  if (!first) newline(out, level);
  out += close;
}

void write_value(std::string& out, const nlohmann::json& v, int level) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::object:
      // The default object type is a std::map ordered by the names' UTF-8
      // bytes, which is the order of their code points.
      write_block(out, '{', '}', v.items(), level, [&](const auto& member) {
        write_string(out, member.key());
        out += ": ";
        write_value(out, member.value(), level + 1);
      });
      break;
    case T::array:
      write_block(out, '[', ']', v, level,
                  [&](const nlohmann::json& element) { write_value(out, element, level + 1); });
      break;
    case T::string:
      write_string(out, v.get_ref<const std::string&>());
      break;
    case T::number_integer:
      out += std::to_string(v.get<std::int64_t>());
      break;
    case T::number_unsigned:
      out += std::to_string(v.get<std::uint64_t>());
      break;
    case T::number_float:
      out += text_form::fraction(v.get<double>());
      break;
    case T::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    default:  // null, and the binary and discarded kinds a parser never yields
      out += "null";
      break;
  }
}

}  // namespace

std::string json_dumps(const nlohmann::json& value) {
  std::string out;
  write_value(out, value, 0);
  return out;
}

std::string json_dumps(const Rows& rows) {
  std::string out;
  write_block(out, '[', ']', rows, 0,
              [&](const nlohmann::json& row) { write_value(out, row, 1); });
  return out;
}

}  // namespace netcat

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
#include "json_write.h"

#include <array>

#include "growth.h"
#include "netcat.h"
#include "text_form.h"

namespace netcat {
namespace {

// The bytes a text is written with as they stand: printable ASCII other
// than the quote and the backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// True when the text is written as it stands (the common case).
bool plain(std::string_view text) {
  bool all = true;
  for (unsigned char c : text) all &= kPlainBytes[c];
  return all;
}

void write_string(std::string& out, std::string_view text) {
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

void newline(std::string& out, int level) {
  // A line feed and the indent of the usual levels in one append.
  static constexpr std::string_view kBreak =
      "\n                                                                ";
  const std::size_t size = 1 + static_cast<std::size_t>(level) * 4;
  if (size <= kBreak.size()) {
    out.append(kBreak.data(), size);
  } else {
    out += '\n';
    out.append(size - 1, ' ');
  }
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

}  // namespace

void JsonWriter::value(const JsonView& v, int level) {
  using T = JsonView::Kind;
  const std::size_t depth = static_cast<std::size_t>(level);
  const T kind = v.kind();
  if ((kind == T::object || kind == T::array) && levels_.size() <= depth) {
    levels_.resize(depth + 1);
  }
  switch (kind) {
    case T::object: {
      // Members come in name order (see JsonView).
      Level& here = levels_[depth];
      v.members(here.members, &here.order);
      if (here.members.empty()) {
        out_ += "{}";
        break;
      }
      if (here.heads_generation != here.order.generation()) {
        here.heads.clear();
        for (const JsonView::Member& m : here.members) {
          std::string head = here.heads.empty() ? "" : ", ";
          newline(head, level + 1);
          write_string(head, m.name);
          head += ": ";
          here.heads.push_back(std::move(head));
        }
        here.heads_generation = here.order.generation();
      }
      out_ += '{';
      for (std::size_t i = 0; i < here.members.size(); ++i) {
        out_ += here.heads[i];
        value(here.members[i].value, level + 1);
      }
      newline(out_, level);
      out_ += '}';
      break;
    }
    case T::array: {
      Level& here = levels_[depth];
      v.elements(here.elements);
      write_block(out_, '[', ']', here.elements, level,
                  [&](const JsonView& element) { value(element, level + 1); });
      break;
    }
    case T::string:
      write_string(out_, v.text());
      break;
    case T::number_integer:
      out_ += std::to_string(v.integer());
      break;
    case T::number_unsigned:
      out_ += std::to_string(v.unsigned_integer());
      break;
    case T::number_float:
      out_ += text_form::fraction(v.fraction());
      break;
    case T::boolean:
      out_ += v.boolean() ? "true" : "false";
      break;
    default:  // null, and the binary and discarded kinds a parser never yields
      out_ += "null";
      break;
  }
}

void JsonRowsWriter::add(const JsonView& row) {
  // Room for a row of the usual size; a larger one grows the text itself.
  reserve_for(out_, 4096);
  out_ += rows_ == 0 ? "[" : ", ";
  ++rows_;
  newline(out_, 1);
  writer_.value(row, 1);
}

std::string JsonRowsWriter::finish() {
  out_ += rows_ == 0 ? "[]" : "\n]";
  rows_ = 0;
  std::string text = std::move(out_);
  out_.clear();
  return text;
}

std::string json_dumps(const nlohmann::json& value) {
  std::string out;
  JsonWriter(out).value(JsonView(value), 0);
  return out;
}

std::string json_dumps(const Rows& rows) {
  JsonRowsWriter writer;
  for (const Row& row : rows) writer.add(JsonView(row));
  return writer.finish();
}

}  // namespace netcat

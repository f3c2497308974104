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

#include "netcat.h"
#include "text_form.h"

namespace netcat {
namespace {

// True when every byte is printable ASCII other than the quote and the
// backslash: the text is then written as it stands (the common case).
bool plain(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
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

}  // namespace

void JsonWriter::value(const JsonView& v, int level) {
  using T = JsonView::Kind;
  const std::size_t depth = static_cast<std::size_t>(level);
  switch (v.kind()) {
    case T::object: {
      // Members come in name order (see JsonView).
      if (members_.size() <= depth) members_.resize(depth + 1);
      std::vector<JsonView::Member>& members = members_[depth];
      v.members(members);
      write_block(out_, '{', '}', members, level, [&](const JsonView::Member& m) {
        write_string(out_, m.name);
        out_ += ": ";
        value(m.value, level + 1);
      });
      break;
    }
    case T::array: {
      if (elements_.size() <= depth) elements_.resize(depth + 1);
      std::vector<JsonView>& elements = elements_[depth];
      v.elements(elements);
      write_block(out_, '[', ']', elements, level,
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
  out_ += rows_ == 0 ? "[" : ", ";
  ++rows_;
  out_ += '\n';
  out_.append(4, ' ');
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

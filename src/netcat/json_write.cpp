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

#include <algorithm>
#include <array>

#include "netcat.h"
#include "netcat/row.h"
#include "json_escape.h"
#include "text_form.h"
#include "text_output.h"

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
    } else if (char e = detail::short_escape(cp)) {
      out += '\\';
      out += e;
    } else if (cp > 0xFFFF) {
      const char32_t v = cp - 0x10000;
      detail::append_u_escape(out, 0xD800 + (v >> 10));
      detail::append_u_escape(out, 0xDC00 + (v & 0x3FF));
    } else {
      detail::append_u_escape(out, cp);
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

// A decoded copy of a value nlohmann-json holds, for the writer: the
// value's compact text read back. Its strings must be UTF-8.
simdjson::dom::element decoded(simdjson::dom::parser& parser, const nlohmann::json& value,
                               std::string& text) {
  try {
    text = value.dump();
  } catch (const nlohmann::json::exception&) {
    throw Failure("text is not valid UTF-8");
  }
  // Deep enough for any nesting the text can hold.
  if (parser.allocate(text.size(), std::max<std::size_t>(text.size(), 1024)) != simdjson::SUCCESS) {
    throw Failure("out of memory writing JSON");
  }
  return parser.parse(text).value();
}

}  // namespace

void JsonWriter::value(simdjson::dom::element v, int level) {
  namespace dom = simdjson::dom;
  switch (v.type()) {
    case dom::element_type::OBJECT:
      object(v.get_object().value_unsafe(), level, false);
      break;
    case dom::element_type::ARRAY: {
      out_ += '[';
      bool first = true;
      const dom::array array = v.get_array().value_unsafe();
      for (const dom::element item : array) {
        if (!first) out_ += ", ";
        first = false;
        newline(out_, level + 1);
        value(item, level + 1);
      }
      if (!first) newline(out_, level);
      out_ += ']';
      break;
    }
    case dom::element_type::STRING:
      write_string(out_, v.get_string().value_unsafe());
      break;
    case dom::element_type::INT64:
      out_ += std::to_string(v.get_int64().value_unsafe());
      break;
    case dom::element_type::UINT64:
      out_ += std::to_string(v.get_uint64().value_unsafe());
      break;
    case dom::element_type::DOUBLE:
      out_ += text_form::fraction(v.get_double().value_unsafe());
      break;
    case dom::element_type::BOOL:
      out_ += v.get_bool().value_unsafe() ? "true" : "false";
      break;
    case dom::element_type::NULL_VALUE:
      out_ += "null";
      break;
  }
}

void JsonWriter::row(const simdjson::dom::object& row, int level) { object(row, level, true); }

void JsonWriter::object(const simdjson::dom::object& object, int level, bool row) {
  const std::size_t depth = static_cast<std::size_t>(level);
  if (levels_.size() <= depth) levels_.resize(depth + 1);
  Level& here = levels_[depth];
  here.members.clear();
  for (const simdjson::dom::key_value_pair m : object) {
    if (!row || !is_reply_member(m.key)) here.members.emplace_back(m.key, m.value);
  }
  const bool same_names =
      here.members.size() == here.names.size() &&
      std::equal(here.members.begin(), here.members.end(), here.names.begin(),
                 [](const Member& m, const std::string& name) { return m.first == name; });
  if (!same_names) learn_names(here, level);
  if (here.order.empty()) {
    out_ += "{}";
    return;
  }
  out_ += '{';
  for (std::size_t i = 0; i < here.order.size(); ++i) {
    out_ += here.heads[i];
    value(here.members[here.order[i]].second, level + 1);
  }
  newline(out_, level);
  out_ += '}';
}

void JsonWriter::learn_names(Level& here, int level) {
  // The names are kept last, so that a failure leaves no order or heads
  // that a later object with these names would take as made.
  here.names.clear();
  const std::vector<Member>& members = here.members;
  here.order.resize(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) here.order[i] = i;
  // By name (byte order is code point order); of a name given twice, the
  // last value counts.
  std::stable_sort(here.order.begin(), here.order.end(), [&](std::size_t a, std::size_t b) {
    return members[a].first < members[b].first;
  });
  const auto last_of_each =
      std::unique(here.order.rbegin(), here.order.rend(), [&](std::size_t a, std::size_t b) {
        return members[a].first == members[b].first;
      });
  here.order.erase(here.order.begin(), last_of_each.base());
  here.heads.clear();
  for (const std::size_t i : here.order) {
    std::string head = here.heads.empty() ? "" : ", ";
    newline(head, level + 1);
    write_string(head, members[i].first);
    head += ": ";
    here.heads.push_back(std::move(head));
  }
  for (const Member& m : members) here.names.emplace_back(m.first);
}

void JsonRowsWriter::add(const simdjson::dom::object& row) {
  out_ += rows_ == 0 ? "[" : ", ";
  ++rows_;
  newline(out_, 1);
  writer_.row(row, 1);
  end_unit(out_, blocks_, sink_);
}

Text JsonRowsWriter::finish() {
  out_ += rows_ == 0 ? "[]" : "\n]";
  rows_ = 0;
  Text text = std::move(blocks_);
  text.push_back(std::move(out_));
  blocks_.clear();
  out_.clear();
  return text;
}

std::string json_dumps(const nlohmann::json& value) {
  simdjson::dom::parser parser;
  std::string text;
  std::string out;
  JsonWriter(out).value(decoded(parser, value, text), 0);
  return out;
}

std::string json_dumps(const Rows& rows) {
  simdjson::dom::parser parser;
  std::string text;
  JsonRowsWriter writer;
  for (const Row& row : rows) {
    const simdjson::dom::element e = decoded(parser, row, text);
    writer.add(e.get_object().value());
  }
  return joined(writer.finish());
}

}  // namespace netcat

/*
 * Reads decoded simdjson reply objects as rows. find_member scans a row for a member's last value,
 * to_row and to_json copy an object or value recursively into a nlohmann-json Row, and value_text
 * renders a value as one line of text. Only the top level of a row skips "_tag" and "_type";
 * nested objects keep every member.
 */
#include "netcat/row.h"

namespace netcat {

namespace dom = simdjson::dom;

bool is_reply_member(std::string_view name) { return name == "_tag" || name == "_type"; }

bool find_member(const dom::object& row, std::string_view name, dom::element& value) {
  if (is_reply_member(name)) return false;
  bool found = false;
  for (const dom::key_value_pair member : row) {
    if (member.key == name) {
      // The scan goes on past a match, so of a name given twice the later value wins.
      value = member.value;  // the last one counts
      found = true;
    }
  }
  return found;
}

Row to_row(const dom::object& row) {
  Row out = Row::object();
  for (const dom::key_value_pair member : row) {
    // A repeated name overwrites its earlier entry, leaving the last value.
    if (!is_reply_member(member.key)) out[std::string(member.key)] = to_json(member.value);
  }
  return out;
}

Row to_json(dom::element value) {
  switch (value.type()) {
    case dom::element_type::OBJECT: {
      Row out = Row::object();
      const dom::object object = value.get_object().value_unsafe();
      for (const dom::key_value_pair member : object) {
        out[std::string(member.key)] = to_json(member.value);
      }
      return out;
    }
    case dom::element_type::ARRAY: {
      Row out = Row::array();
      const dom::array array = value.get_array().value_unsafe();
      for (const dom::element item : array) out.push_back(to_json(item));
      return out;
    }
    case dom::element_type::STRING: return Row(std::string(value.get_string().value_unsafe()));
    case dom::element_type::INT64: {
      const std::int64_t n = value.get_int64().value_unsafe();
      // 5 becomes unsigned 5 while -5 stays signed.
      return n < 0 ? Row(n) : Row(static_cast<std::uint64_t>(n));
    }
    case dom::element_type::UINT64: return Row(value.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: return Row(value.get_double().value_unsafe());
    case dom::element_type::BOOL: return Row(value.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE: break;
  }
  // Null lands here and yields a default, null Row.
  return Row();
}

std::string value_text(dom::element value) {
  if (value.type() == dom::element_type::STRING) return one_line(value.get_string().value_unsafe());
  return compact_json(to_json(value));
}

}  // namespace netcat

// Internal: a read-only view of one JSON value, whichever decoder produced
// it. Reply datagrams are decoded by simdjson where it can (its document
// lives in a ReplyParser and is overwritten by the next datagram) and by
// nlohmann-json otherwise; the row consumers (text tables, the JSON writer,
// the conversion to a Row) read both through this one interface.
//
// A view means what nlohmann-json makes of the same text: a member name
// given twice counts once, with its last value, and objects list their
// members in name order (the names' bytes, which is code point order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace simdjson::dom {
class element;
}

namespace netcat {

class JsonView {
 public:
  // nlohmann-json's kinds; a view is never binary or discarded. A
  // non-negative integer is number_unsigned, as nlohmann-json parses it.
  using Kind = nlohmann::json::value_t;
  struct Member;

  explicit JsonView(const nlohmann::json& value) : json_(&value) {}
  // The members of a reply object other than "_tag" and "_type": a row or
  // an event.
  static JsonView payload_of(const nlohmann::json& reply);
  // An element of a simdjson document; valid while the document is.
  static JsonView of(const simdjson::dom::element& element);
  static JsonView payload_of(const simdjson::dom::element& reply);

  Kind kind() const;
  bool is_number() const;
  bool boolean() const;
  std::int64_t integer() const;             // kind number_integer
  std::uint64_t unsigned_integer() const;   // kind number_unsigned
  double fraction() const;                  // kind number_float
  std::string_view text() const;            // kind string

  // An array's elements in order; out is cleared first.
  void elements(std::vector<JsonView>& out) const;
  // An object's members in name order, each name once; out is cleared first.
  void members(std::vector<Member>& out) const;
  // The value of an object's member, or nothing (also for a non-object).
  std::optional<JsonView> find(std::string_view name) const;

  // The value as nlohmann-json holds it (a copy).
  nlohmann::json to_json() const;

 private:
  JsonView() = default;
  bool hidden(std::string_view name) const;

  const nlohmann::json* json_ = nullptr;  // null for a simdjson element
  // The simdjson element (a document pointer and a tape index), kept as
  // bytes so that simdjson's large header stays out of this one.
  alignas(8) unsigned char element_[16] = {};
  bool payload_ = false;  // hides "_tag" and "_type"
};

struct JsonView::Member {
  std::string_view name;
  JsonView value;
};

}  // namespace netcat

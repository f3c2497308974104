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
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "netcat/protocol.h"

namespace simdjson::dom {
class element;
}

namespace netcat {

class MemberOrder;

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
  // An object's members in name order, each name once; out is cleared
  // first. With an order, the sorting of the last object is reused when
  // this one has the same names in the same order.
  void members(std::vector<Member>& out, MemberOrder* order = nullptr) const;
  // The value of an object's member, or nothing (also for a non-object).
  std::optional<JsonView> find(std::string_view name) const;
  // find() for each of names, in one pass over the object; out is resized
  // to match names.
  void find_each(const std::vector<std::string>& names,
                 std::vector<std::optional<JsonView>>& out) const;
  // The same for count names, into out[0] to out[count - 1].
  void find_each(const std::string_view* names, std::size_t count,
                 std::optional<JsonView>* out) const;

  // The value as nlohmann-json holds it (a copy); an order serves the
  // outermost object, as for members().
  nlohmann::json to_json(MemberOrder* order = nullptr) const;

 private:
  JsonView() = default;
  bool hidden(std::string_view name) const;
  template <typename Name>
  void find_names(const Name* names, std::size_t count, std::optional<JsonView>* out) const;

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

// value_text (netcat/protocol.h) for a view.
std::string value_text(const JsonView& value);

// How the members of the last object sorted. The rows of one answer have
// the same names in the same order as a rule, so each row after the first
// costs a comparison of names instead of a sort.
class MemberOrder {
 public:
  // Changes whenever members() lists names other than the last time's, so
  // that a caller can keep something made from the names until they
  // change.
  std::uint64_t generation() const { return generation_; }

 private:
  friend class JsonView;
  std::uint64_t generation_ = 0;
  std::vector<std::string> names_;       // in document order
  std::vector<std::uint32_t> positions_;  // document positions in name order
  std::vector<JsonView::Member> document_;
};

}  // namespace netcat

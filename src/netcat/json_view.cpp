/*
 * Implements JsonView over two back ends: a pointer to an nlohmann-json value, or a simdjson
 * element copied as raw bytes into element_ and copied back out by element_of before each use.
 * Every accessor tests json_ first. For simdjson objects, members() lists the visible members in
 * document order and then orders their positions by name, keeping each name's last value; a
 * MemberOrder caches that ordering, keyed on the names in document order. find and find_names scan
 * the whole object so that the last match wins, and to_json builds an nlohmann copy recursively.
 */
#include "json_view.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <simdjson.h>

namespace netcat {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using Json = nlohmann::json;

// The memcpy into element_ and back out relies on this: the element must fit the 16 aligned bytes
// and be trivially copyable.
static_assert(sizeof(element) <= 16 && alignof(element) <= 8 &&
                  std::is_trivially_copyable_v<element>,
              "a simdjson element fits JsonView's bytes");

// The reply's own members, hidden from payload views.
bool reply_member(std::string_view name) { return name == "_tag" || name == "_type"; }

// The positions of members in name order, each name once with its last
// value. Rows have a dozen members, so an insertion sort (stable: equal
// names keep their document order) beats anything that allocates.
void sort_positions(const std::vector<JsonView::Member>& m, std::vector<std::uint32_t>& positions) {
  positions.clear();
  for (std::uint32_t i = 0; i < m.size(); ++i) {
    std::size_t j = positions.size();
    positions.push_back(i);
    // Stable insertion: an entry moves left only past strictly greater names, so equal names stay
    // in document order.
    for (; j > 0 && m[i].name < m[positions[j - 1]].name; --j) positions[j] = positions[j - 1];
    positions[j] = i;
  }
  // Example: names b, a, b at positions 0, 1, 2 sort to 1, 0, 2; position 0 is dropped because
  // another b follows it, leaving 1 and 2, so b takes its last value.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    // A later value of the same name follows: this one does not count.
    if (k + 1 < positions.size() && m[positions[k + 1]].name == m[positions[k]].name) continue;
    positions[kept++] = positions[k];
  }
  positions.resize(kept);
}

// Compared in document order: the same names reordered count as different and cause a new sort.
bool same_names(const std::vector<std::string>& names, const std::vector<JsonView::Member>& m) {
  if (names.size() != m.size()) return false;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (names[i] != m[i].name) return false;
  }
  return true;
}

}  // namespace

JsonView JsonView::payload_of(const Json& reply) {
  JsonView v(reply);
  v.payload_ = true;
  return v;
}

JsonView JsonView::of(const element& e) {
  JsonView v;
  std::memcpy(v.element_, &e, sizeof e);
  return v;
}

JsonView JsonView::payload_of(const element& reply) {
  JsonView v = of(reply);
  v.payload_ = true;
  return v;
}

namespace {
element element_of(const unsigned char* bytes) {
  element e;
  std::memcpy(&e, bytes, sizeof e);
  return e;
}
}  // namespace

bool JsonView::hidden(std::string_view name) const { return payload_ && reply_member(name); }

JsonView::Kind JsonView::kind() const {
  if (json_) return json_->type();
  const element e = element_of(element_);
  switch (e.type()) {
    case element_type::ARRAY: return Kind::array;
    case element_type::OBJECT: return Kind::object;
    case element_type::INT64:
      // As nlohmann-json parses it, only a negative integer is number_integer; a non-negative
      // INT64 reports number_unsigned.
      return e.get_int64().value_unsafe() < 0 ? Kind::number_integer : Kind::number_unsigned;
    case element_type::UINT64: return Kind::number_unsigned;
    case element_type::DOUBLE: return Kind::number_float;
    case element_type::STRING: return Kind::string;
    case element_type::BOOL: return Kind::boolean;
    case element_type::NULL_VALUE: return Kind::null;
  }
  // Reached only for a type value that no case names.
  return Kind::null;
}

bool JsonView::is_number() const {
  const Kind k = kind();
  return k == Kind::number_integer || k == Kind::number_unsigned || k == Kind::number_float;
}

bool JsonView::boolean() const {
  if (json_) return json_->get<bool>();
  return element_of(element_).get_bool().value_unsafe();
}

std::int64_t JsonView::integer() const {
  if (json_) return json_->get<std::int64_t>();
  return element_of(element_).get_int64().value_unsafe();
}

std::uint64_t JsonView::unsigned_integer() const {
  if (json_) return json_->get<std::uint64_t>();
  const element e = element_of(element_);
  // A non-negative INT64 counts as unsigned (see kind()).
  if (e.type() == element_type::INT64) return static_cast<std::uint64_t>(e.get_int64().value_unsafe());
  return e.get_uint64().value_unsafe();
}

double JsonView::fraction() const {
  if (json_) return json_->get<double>();
  return element_of(element_).get_double().value_unsafe();
}

std::string_view JsonView::text() const {
  if (json_) return json_->get_ref<const std::string&>();
  return element_of(element_).get_string().value_unsafe();
}

void JsonView::elements(std::vector<JsonView>& out) const {
  out.clear();
  if (json_) {
    for (const Json& v : *json_) out.push_back(JsonView(v));
    return;
  }
  const simdjson::dom::array array = element_of(element_).get_array().value_unsafe();
  // Each element becomes its own view into the same document.
  for (element v : array) out.push_back(of(v));
}

void JsonView::members(std::vector<Member>& out, MemberOrder* order) const {
  MemberOrder local;
  // Without a caller's order, a local one serves, so the names are sorted on every call.
  MemberOrder& o = order ? *order : local;
  // Member names are views into the source value, so out stays valid only as long as that value
  // does.
  std::vector<Member>& document = o.document_;
  document.clear();
  if (json_) {
    // Already in name order, each name once: the sort below keeps it so.
    for (const auto& [name, value] : json_->get_ref<const Json::object_t&>()) {
      if (!hidden(name)) document.push_back({name, JsonView(value)});
    }
  } else {
    const simdjson::dom::object object = element_of(element_).get_object().value_unsafe();
    for (auto [name, value] : object) {
      if (!hidden(name)) document.push_back({name, of(value)});
    }
  }
  // generation_ changes only here, when the names differ from the last call's.
  if (!same_names(o.names_, document)) {
    o.names_.clear();
    for (const Member& m : document) o.names_.emplace_back(m.name);
    sort_positions(document, o.positions_);
    ++o.generation_;
  }
  out.clear();
  // out holds copies of the document's members, taken in sorted position order.
  for (const std::uint32_t p : o.positions_) out.push_back(document[p]);
}

std::optional<JsonView> JsonView::find(std::string_view name) const {
  if (hidden(name)) return std::nullopt;
  if (json_) {
    // A non-object gives nothing, as in the simdjson branch below.
    if (!json_->is_object()) return std::nullopt;
    const auto& object = json_->get_ref<const Json::object_t&>();
    auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    return JsonView(it->second);
  }
  const element e = element_of(element_);
  if (e.type() != element_type::OBJECT) return std::nullopt;
  std::optional<JsonView> found;
  const simdjson::dom::object object = e.get_object().value_unsafe();
  for (auto [key, value] : object) {
    // No early return: a later duplicate name replaces the earlier match.
    if (key == name) found = of(value);  // the last one counts
  }
  return found;
}

template <typename Name>
void JsonView::find_names(const Name* names, std::size_t count,
                          std::optional<JsonView>* out) const {
  // Names that no key matches are left empty.
  std::fill(out, out + count, std::nullopt);
  // nlohmann values and non-objects go through find() once per name, which handles hidden names
  // and non-objects itself.
  if (json_ || kind() != Kind::object) {
    for (std::size_t i = 0; i < count; ++i) out[i] = find(names[i]);
    return;
  }
  const simdjson::dom::object object = element_of(element_).get_object().value_unsafe();
  for (auto [key, value] : object) {
    // In a payload view, asking for "_tag" or "_type" finds nothing here either.
    if (hidden(key)) continue;
    for (std::size_t i = 0; i < count; ++i) {
      if (key == names[i]) out[i] = of(value);  // the last one counts
    }
  }
}

void JsonView::find_each(const std::vector<std::string>& names,
                         std::vector<std::optional<JsonView>>& out) const {
  // out.data() must have room for every name before find_names writes to it.
  out.resize(names.size());
  find_names(names.data(), names.size(), out.data());
}

void JsonView::find_each(const std::string_view* names, std::size_t count,
                         std::optional<JsonView>* out) const {
  find_names(names, count, out);
}

Json JsonView::to_json(MemberOrder* order) const {
  if (json_) {
    if (!payload_) return *json_;
    // The copy is taken first, so the referenced value keeps its reply members.
    Json copy = *json_;
    copy.erase("_tag");
    copy.erase("_type");
    return copy;
  }
  switch (kind()) {
    case Kind::object: {
      std::vector<Member> sorted;
      members(sorted, order);
      // In name order, each insertion lands at the end of the tree.
      Json::object_t object;
      // Nested values are converted without the order, so their members are sorted afresh.
      for (const Member& m : sorted) object.emplace_hint(object.end(), m.name, m.value.to_json());
      return Json(std::move(object));
    }
    case Kind::array: {
      std::vector<JsonView> items;
      elements(items);
      Json::array_t array;
      array.reserve(items.size());
      for (const JsonView& v : items) array.push_back(v.to_json());
      return Json(std::move(array));
    }
    case Kind::string: return Json(std::string(text()));
    case Kind::number_integer: return Json(integer());
    case Kind::number_unsigned: return Json(unsigned_integer());
    case Kind::number_float: return Json(fraction());
    case Kind::boolean: return Json(boolean());
    // Null, and any kind this switch does not name, becomes a null value.
    default: return Json();
  }
}

std::string value_text(const JsonView& v) {
  // Strings go through one_line; every other kind goes through an nlohmann copy and compact_json.
  return v.kind() == JsonView::Kind::string ? one_line(v.text()) : compact_json(v.to_json());
}

}  // namespace netcat

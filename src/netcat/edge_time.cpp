/*
 * Reads JSON numbers as whole seconds within the range of std::int64_t, and subtracts such values
 * only when the result fits. The element overload switches on simdjson's stored type; the row
 * overload looks the member up with find_member and hands its value on; seconds_between tests the
 * range before it subtracts.
 */
#include "netcat/edge_time.h"

#include <cmath>
#include <limits>

#include "netcat/row.h"

namespace netcat {

std::optional<std::int64_t> whole_seconds(simdjson::dom::element value) {
  namespace dom = simdjson::dom;
  switch (value.type()) {
    case dom::element_type::INT64:
      return value.get_int64().value_unsafe();
    case dom::element_type::UINT64: {
      const std::uint64_t u = value.get_uint64().value_unsafe();
      // 2^63 itself, as an unsigned integer, already has no std::int64_t form.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    case dom::element_type::DOUBLE: {
      // -2^63 and 2^63 are exact doubles; what lies in [-2^63, 2^63)
      // converts without overflow.
      const double s = std::floor(value.get_double().value_unsafe());
      // The test is negated so that a value failing both comparisons, such as NaN, is refused too.
      if (!(s >= -9223372036854775808.0 && s < 9223372036854775808.0)) return std::nullopt;
      return static_cast<std::int64_t>(s);
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::int64_t> whole_seconds(const simdjson::dom::object& row, std::string_view name) {
  simdjson::dom::element value;
  if (!find_member(row, name, value)) return std::nullopt;
  return whole_seconds(value);
}

std::optional<std::int64_t> seconds_between(std::int64_t then, std::int64_t now) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // now - then overflows exactly when these hold; neither sum does.
  if (then < 0 && now > kMax + then) return std::nullopt;
  if (then > 0 && now < kMin + then) return std::nullopt;
  return now - then;
}

}  // namespace netcat

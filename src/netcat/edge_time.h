// Times and durations the edge sends ("last_seen", "uptime"), read as whole
// seconds with their range checked: the edge may send any JSON number,
// -2^63 for "never" among them, and the age of such a time must not
// overflow. The window's and the tool's readers both compute through here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <simdjson.h>

namespace netcat {

// A time or duration in whole seconds: an integer as it is, a fraction
// rounded down. Nothing for a value that is no number (text, true, null),
// or that lies outside the range of std::int64_t (an unsigned integer past
// 2^63 - 1, a fraction from 2^63 up or below -2^63).
std::optional<std::int64_t> whole_seconds(simdjson::dom::element value);
// The member name of row read so; nothing when the row lacks it.
std::optional<std::int64_t> whole_seconds(const simdjson::dom::object& row, std::string_view name);

// The seconds from then to now (negative when then lies after now), or
// nothing when the difference passes the range of std::int64_t: an age of
// "never" (-2^63) or of a time far in the future.
std::optional<std::int64_t> seconds_between(std::int64_t then, std::int64_t now);

}  // namespace netcat

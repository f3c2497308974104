// Times from the edge as whole seconds, and ages of them, at the ends of
// their range: the sanitizer build fails on any overflow here.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "netcat/edge_time.h"
#include "netcat/row.h"

namespace {

using Seconds = std::optional<std::int64_t>;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// whole_seconds rounds fractions down (-0.5 gives -1) and takes values in [-2^63, 2^63). So
// exactly -2^63 gives kMin, while 2^63, -9.3e18, strings, booleans and null give none.
TEST(EdgeTime, WholeSecondsOfEveryKindOfValue) {
  const struct {
    const char* json;
    Seconds seconds;
  } cases[] = {
      {"1700000000", 1700000000},
      {"-1", -1},
      {"-9223372036854775808", kMin},  // "never"
      {"9223372036854775807", kMax},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"1700000000.75", 1700000000},
      {"-0.5", -1},  // rounded down, as a time is
      {"-9223372036854775808.0", kMin},
      {"9223372036854775808.0", std::nullopt},  // 2^63
      {"-9.3e18", std::nullopt},
      {"1e308", std::nullopt},
      {"-1e308", std::nullopt},
      {"\"1700000000\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  simdjson::dom::parser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string row = std::string("{\"t\":") + c.json + "}";
    simdjson::dom::object object = parser.parse(row).get_object().value();
    EXPECT_EQ(netcat::whole_seconds(object, "t"), c.seconds);
    // A name the row lacks gives none, whatever the row holds.
    EXPECT_EQ(netcat::whole_seconds(object, "missing"), std::nullopt);
  }
}

// seconds_between gives now minus then, or none where that leaves int64. {kMin, -1} gives -1 -
// kMin = kMax, while {kMin, 0} would be 2^63. {1, kMin} would be kMin - 1, and {-1, kMax} would be
// kMax + 1.
TEST(EdgeTime, AgesThatWouldOverflowAreNone) {
  const struct {
    std::int64_t then, now;
    Seconds age;
  } cases[] = {
      {1700000000, 1700000060, 60},
      {1700000060, 1700000000, -60},  // a time ahead of the clock
      {kMin, 1700000000, std::nullopt},
      {kMin, 0, std::nullopt},
      {kMin, -1, kMax},
      {kMin + 1, 0, kMax},
      {0, kMin, kMin},
      {1, kMin, std::nullopt},
      {kMax, -2, std::nullopt},
      {kMax, 1700000000, 1700000000 - kMax},
      {-1, kMax, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.then) + " to " + std::to_string(c.now));
    EXPECT_EQ(netcat::seconds_between(c.then, c.now), c.age);
  }
}

}  // namespace

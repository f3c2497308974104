#include <gtest/gtest.h>

#include <cstring>

#include "json_write.h"
#include "netcat.h"
#include "text_output.h"

namespace {

using nlohmann::json;

struct DumpCase {
  const char* name;
  json value;
  std::string expected;
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

class JsonDumps : public ::testing::TestWithParam<DumpCase> {};

TEST_P(JsonDumps, WritesTheOutputForm) {
  EXPECT_EQ(netcat::json_dumps(GetParam().value), GetParam().expected);
}

const DumpCase kDumpCases[] = {
    {"null", nullptr, "null"},
    {"true", true, "true"},
    {"false", false, "false"},
    {"zero", 0, "0"},
    {"smallest_signed", json::parse("-9223372036854775808"), "-9223372036854775808"},
    {"largest_unsigned", json::parse("18446744073709551615"), "18446744073709551615"},
    {"empty_text", "", R"("")"},
    // Of blank to tilde only the quote and backslash are escaped.
    {"printable_ascii", " !\"#/\\~", R"(" !\"#/\\~")"},
    {"short_escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
    {"other_controls_and_delete", std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
    {"beyond_ascii", "é\u0080日\uffff", R"("\u00e9\u0080\u65e5\uffff")"},
    {"beyond_16_bits_as_surrogates", "𝄞\U0010FFFF", R"("\ud834\udd1e\udbff\udfff")"},
    {"empty_array", json::array(), "[]"},
    {"empty_object", json::object(), "{}"},
    {"array", json::parse(R"([1, "a"])"), "[\n    1, \n    \"a\"\n]"},
    // Members sorted by code point (UTF-16 order would put U+1D11E before
    // U+FF5A); names are escaped like any text.
    {"members_sorted_by_code_point", json::parse(R"({"𝄞": 1, "ｚ": 2, "é": 3, "z": 4, "Z": 5})"),
     "{\n"
     "    \"Z\": 5, \n"
     "    \"z\": 4, \n"
     "    \"\\u00e9\": 3, \n"
     "    \"\\uff5a\": 2, \n"
     "    \"\\ud834\\udd1e\": 1\n"
     "}"},
    {"nested", json::parse(R"([{"b": [], "a": {"y": [1, {}], "x": null}}, []])"),
     "[\n"
     "    {\n"
     "        \"a\": {\n"
     "            \"x\": null, \n"
     "            \"y\": [\n"
     "                1, \n"
     "                {}\n"
     "            ]\n"
     "        }, \n"
     "        \"b\": []\n"
     "    }, \n"
     "    []\n"
     "]"},
};

INSTANTIATE_TEST_SUITE_P(Cases, JsonDumps, ::testing::ValuesIn(kDumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fractions: shortest form that reads back as the very same double, and
// always readable as a fraction (never as an integer).
TEST(JsonDumpsFraction, ShortestRoundTrip) {
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"},     {100.0, "100.0"}, {-0.0, "-0.0"},       {0.1, "0.1"},
      {1e-05, "1e-05"}, {1e+16, "1e+16"}, {1e15, "1e+15"},      {0.30000000000000004, "0.30000000000000004"},
      {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"}, {-2.5, "-2.5"},
  };
  for (const auto& [value, text] : cases) {
    const std::string out = netcat::json_dumps(value);
    EXPECT_EQ(out, text);
    const json back = json::parse(out);
    ASSERT_TRUE(back.is_number_float()) << out;
    const double d = back.get<double>();
    EXPECT_EQ(std::memcmp(&d, &value, sizeof d), 0) << out;
  }
}

TEST(JsonDumpsInvalid, TextThatIsNotUtf8IsAFailure) {
  EXPECT_THROW(netcat::json_dumps(json(std::string("a\xff"))), netcat::Failure);
}

// Rows written one after another, as an answer's rows are, whose names
// stay, change order, repeat, grow or differ in nested objects at one
// level: each is written as a writer that saw no row before would write it.
TEST(JsonRowsWriter, EachRowAsIfWrittenAlone) {
  const char* const rows[] = {
      R"({"_tag": "1", "_type": "row", "b": 1, "a": 2})",
      R"({"_tag": "1", "_type": "row", "b": 3, "a": 4})",
      R"({"_tag": "1", "_type": "row", "a": 5, "b": 6})",
      R"({"_tag": "1", "_type": "row", "b": 7, "a": 8, "b": 9})",
      R"({"_tag": "1", "_type": "row", "b": 7, "a": 8, "c": 0})",
      R"({"_tag": "1", "_type": "row", "x": {"q": 1, "p": 2}, "y": {"p": 3, "r": 4}})",
      R"({"_tag": "1", "_type": "row", "x": {"q": 1, "p": 2}, "y": {"q": 3, "p": 4}})",
      R"({"_tag": "1", "_type": "row"})",
      R"({"_tag": "1", "_type": "row", "b": 1, "a": 2})",
  };
  simdjson::dom::parser parser;
  const auto object = [&](const char* text) { return parser.parse(std::string(text)).get_object().value(); };
  netcat::JsonRowsWriter all;
  std::string expected = "[";
  for (const char* row : rows) {
    netcat::JsonRowsWriter alone;
    alone.add(object(row));
    const std::string one = netcat::joined(alone.finish());  // "[" row "\n]"
    expected += (expected.size() > 1 ? ", " : "") + one.substr(1, one.size() - 3);
    all.add(object(row));
  }
  expected += "\n]";
  EXPECT_EQ(netcat::joined(all.finish()), expected);
  // Of a name given twice, the last value counts.
  EXPECT_NE(expected.find("\"a\": 8, \n        \"b\": 9\n"), std::string::npos) << expected;
}

}  // namespace

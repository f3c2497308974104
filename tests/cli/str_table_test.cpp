#include <gtest/gtest.h>

#include "netcat.h"
#include "text_output.h"

namespace {

using nlohmann::json;

struct TableCase {
  const char* name;
  const char* rows;  // a JSON array of rows
  std::vector<std::string> columns;
  std::optional<std::string> orderby;
  std::string expected;
};

netcat::Rows parse_rows(const char* text) { return json::parse(text).get<netcat::Rows>(); }

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class StrTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(StrTable, Renders) {
  const TableCase& c = GetParam();
  EXPECT_EQ(netcat::str_table(parse_rows(c.rows), c.columns, c.orderby), c.expected);
}

const TableCase kTableCases[] = {
    {"header_cut_and_padded", R"([{"mode": "p2p", "ip4addr": "10.0.0.1/24"}])",
     {"mode", "ip4addr"}, std::nullopt,
     "mod ip4addr     \n"
     "p2p 10.0.0.1/24 \n"},
    {"no_rows_header_in_full", "[]", {"mode", "ip4addr"}, std::nullopt, "mode ip4addr \n"},
    {"absent_and_empty_columns_one_wide", R"([{"a": "x", "desc": ""}])", {"a", "desc", "zz"},
     std::nullopt,
     "a d z \n"
     "x     \n"},
    {"integers_right_aligned", R"([{"current": 1, "uptime": 1234567}, {"current": 0, "uptime": 89}])",
     {"current", "uptime"}, std::nullopt,
     "c uptime  \n"
     "1 1234567 \n"
     "0      89 \n"},
    // Widths count terminal columns: wide and fullwidth characters take
    // two, combining and zero-width ones none, whatever their UTF-8 length.
    {"widths_count_terminal_columns",
     R"([{"désc": "café", "n": 1}, {"désc": "e\u0301x", "n": 22}, {"désc": "𝄞x", "n": -3},
         {"désc": "日本", "n": 4}, {"désc": "ＡＢ", "n": 5}, {"désc": "a\u200bb", "n": 6}])",
     {"désc", "n"}, std::nullopt,
     "désc n  \n"
     "café  1 \n"
     "e\u0301x   22 \n"
     "𝄞x   -3 \n"
     "日本  4 \n"
     "ＡＢ  5 \n"
     "a\u200bb    6 \n"},
    // A header is cut by columns: a wide character that no longer fits is
    // left out and a blank fills its column; an accent stays with its
    // letter.
    {"header_cut_by_columns", R"([{"日本語": "abc", "e\u0301tat": "x"}])", {"日本語", "e\u0301tat"},
     std::nullopt,
     "日  e\u0301 \n"
     "abc x \n"},
    // A name with a control character keeps the header on one line.
    {"header_name_escaped", R"([{"a\nb": "xyz1"}])", {"a\nb"}, std::nullopt,
     "a\\nb \n"
     "xyz1 \n"},
    {"header_name_escaped_without_rows", "[]", {"a\tb"}, std::nullopt, "a\\tb \n"},
    // Fractions right-aligned like integers; words, arrays and objects
    // left-aligned; control characters escaped so the row stays one line.
    {"other_kinds_of_values",
     R"([{"v": 0.5}, {"v": true}, {"v": null}, {"v": [1, "é"]}, {"v": {"b": 1}},
         {"v": "a\nb\u001b\u009b"}, {"v": 100.0}, {"w": 1}])",
     {"v"}, std::nullopt,
     "v                \n"
     "             0.5 \n"
     "true             \n"
     "null             \n"
     "[1,\"é\"]          \n"
     "{\"b\":1}          \n"
     "a\\nb\\u001b\\u009b \n"
     "           100.0 \n"
     "                 \n"},
    {"orderby_member_no_row_has_keeps_order", R"([{"a": "z"}, {"a": "y"}])", {"a"}, "nothing",
     "a \n"
     "z \n"
     "y \n"},
    // Missing members count as 0 and so come before every text, in the
    // answer's order; a beginning orders before the longer text; texts by
    // code points (U+FF5A before U+1D11E, unlike UTF-16 order).
    {"orderby_text_member",
     R"([{"k": 1, "desc": "b"}, {"k": 2}, {"k": 3, "desc": "ab"}, {"k": 4}, {"k": 5, "desc": "a"},
         {"k": 6, "desc": "𝄞"}, {"k": 7, "desc": "ｚ"}, {"k": 8, "desc": "Z"}])",
     {"k"}, "desc",
     "k \n2 \n4 \n8 \n5 \n3 \n1 \n7 \n6 \n"},
    // null < numbers (bools as 1/0, missing as 0; ties stable) < texts <
    // arrays < objects.
    {"orderby_mixed_kinds",
     R"([{"k": 1, "v": {"a": 1}}, {"k": 2, "v": [1]}, {"k": 3, "v": "x"}, {"k": 4, "v": 2},
         {"k": 5, "v": 1.5}, {"k": 6, "v": true}, {"k": 7}, {"k": 8, "v": false}, {"k": 9, "v": -1},
         {"k": 10, "v": null}, {"k": 11, "v": 0}])",
     {"k"}, "v",
     "k  \n10 \n 9 \n 7 \n 8 \n11 \n 6 \n 5 \n 4 \n 3 \n 2 \n 1 \n"},
    // Integers and fractions compare exactly: 2^53 + 1 is greater than the
    // fraction 2^53, and the largest unsigned is greater than every signed.
    {"orderby_exact_number_comparison",
     R"([{"k": 1, "v": 9007199254740993}, {"k": 2, "v": 9007199254740992.0},
         {"k": 3, "v": 18446744073709551615}, {"k": 4, "v": -9223372036854775808},
         {"k": 5, "v": 9007199254740992.5e0}])",
     {"k"}, "v",
     "k \n4 \n2 \n5 \n1 \n3 \n"},
    // Addresses by value: ip4addr by address then prefix, sockaddr by
    // address then port; a text that is no address (a part out of range,
    // something after it) after every address, as text; a missing member
    // still first. Another member of the same texts sorts as text.
    {"orderby_ip4addr_by_value",
     R"([{"k": 1, "ip4addr": "10.0.0.10/24"}, {"k": 2, "ip4addr": "10.0.0.2/24"},
         {"k": 3, "ip4addr": "10.0.0.2/8"}, {"k": 4, "ip4addr": ""},
         {"k": 5, "ip4addr": "9.255.255.255/32"}, {"k": 6, "ip4addr": "10.0.0.256/24"},
         {"k": 7}])",
     {"k"}, "ip4addr",
     "k \n7 \n5 \n3 \n2 \n1 \n4 \n6 \n"},
    {"orderby_sockaddr_by_value",
     R"([{"k": 1, "sockaddr": "10.0.0.10:7777"}, {"k": 2, "sockaddr": "10.0.0.2:7777"},
         {"k": 3, "sockaddr": "10.0.0.2:80"}, {"k": 4, "sockaddr": "[::1]:80"},
         {"k": 5, "sockaddr": "10.0.0.2:65536"}])",
     {"k"}, "sockaddr",
     "k \n3 \n2 \n1 \n5 \n4 \n"},
    {"orderby_other_member_as_text",
     R"([{"k": 1, "desc": "10.0.0.10:1"}, {"k": 2, "desc": "10.0.0.2:1"}])",
     {"k"}, "desc",
     "k \n1 \n2 \n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StrTable, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// What the reply decoder accepts and refuses, and how its refusals read.
#include <gtest/gtest.h>

#include "netcat.h"
#include "netcat/row.h"
#include "reply.h"

namespace {

using nlohmann::json;

std::string row(const std::string& members) {
  return "{\"_tag\":\"7\",\"_type\":\"row\"" + (members.empty() ? "" : "," + members) + "}";
}

// The refusal's message without the text it quotes near the fault.
std::string refusal(const std::string& datagram) {
  netcat::ReplyDecoder decoder;
  try {
    decoder.decode(datagram);
  } catch (const netcat::ProtocolError& e) {
    const std::string message = e.what();
    return message.substr(0, message.find(" (near: "));
  }
  return "accepted";
}

}  // namespace

// Each refusal names a plain reason and, where the text stops being JSON,
// the byte; never a library's own terms.
TEST(Decode, RefusalsSayWhatAndWhere) {
  using namespace std::string_literals;
  const std::string not_json = "reply datagram is not JSON: ";
  const struct {
    const char* name;
    std::string datagram;
    std::string message;
  } cases[] = {
      {"cut short", R"({"_tag":"7","_type":)", not_json + "unexpected end of text at byte 20"},
      {"empty", "", not_json + "unexpected end of text at byte 0"},
      {"blanks only", " \n", not_json + "unexpected end of text at byte 2"},
      {"text after the object", R"({"_tag":"7"} x)", not_json + "text after the JSON value at byte 13"},
      {"NUL after the object", R"({"_tag":"7"})" + "\0x"s,
       not_json + "text after the JSON value at byte 12"},
      {"byte order mark", "\xef\xbb\xbf" + row(""), not_json + "a byte order mark at byte 0"},
      {"missing colon", R"({"_tag" "7"})", not_json + "expected ':' at byte 8"},
      {"trailing comma", R"({"_tag":"7",})", not_json + "expected a member name at byte 12"},
      {"missing comma", R"({"_tag":"7" "a":1})", not_json + "expected ',' or '}' at byte 12"},
      {"bad literal", row(R"("a":tru)"), not_json + "invalid literal at byte 30"},
      {"leading zero", row(R"("a":01)"), not_json + "invalid number at byte 30"},
      {"bare minus", row(R"("a":-)"), not_json + "unexpected character at byte 30"},
      {"integer beyond 64 bits", row(R"("a":18446744073709551616)"),
       not_json + "integer beyond 64 bits at byte 30"},
      {"negative integer beyond 64 bits", row(R"("a":-9223372036854775809)"),
       not_json + "integer beyond 64 bits at byte 30"},
      {"fraction beyond a double", row(R"("a":1e400)"),
       not_json + "number beyond the range of a double at byte 30"},
      {"control character in a string", row("\"a\":\"x\x01y\""),
       not_json + "control character in a string at byte 32"},
      {"unclosed string", row("") .substr(0, 9) + "abc", not_json + "unexpected end of text in a string at byte 12"},
      {"bad escape", row(R"("a":"\q")"), not_json + "invalid escape in a string at byte 31"},
      {"lone surrogate", row(R"("a":"\ud800")"), not_json + "lone surrogate in a string at byte 31"},
      {"reversed surrogates", row(R"("a":"\udc00\ud800")"),
       not_json + "lone surrogate in a string at byte 31"},
      {"invalid UTF-8", row("\"a\":\"\xff\""), "reply datagram is not valid UTF-8 (at byte 31)"},
      {"encoded surrogate", row("\"a\":\"\xed\xa0\x80\""), "reply datagram is not valid UTF-8 (at byte 31)"},
      {"overlong form", row("\"a\":\"\xc0\xaf\""), "reply datagram is not valid UTF-8 (at byte 31)"},
      {"not an object", R"(["_tag","7"])", "reply datagram is not a JSON object"},
      {"no tag", R"({"_type":"begin"})", "reply datagram has no \"_tag\""},
      {"too long", row("\"a\":\"" + std::string(1000, 'x') + "\""),
       "reply datagram of 1033 bytes is longer than the 1024 bytes allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.datagram), c.message);
  }
}

// The text around the fault is quoted, escaped as all of the edge's text is.
TEST(Decode, RefusalsQuoteTheTextNearTheFaultEscaped) {
  netcat::ReplyDecoder decoder;
  const std::string datagram = row(R"("a":"x\u0041")") + "\x1b[2J!";
  try {
    decoder.decode(datagram);
    FAIL() << "accepted";
  } catch (const netcat::ProtocolError& e) {
    EXPECT_EQ(std::string(e.what()),
              "reply datagram is not JSON: text after the JSON value at byte 40 "
              "(near: \",\"a\":\"x\\u0041\"}\\u001b[2J!)");
  }
}

TEST(Decode, AcceptsWhatTheModuleStates) {
  netcat::ReplyDecoder decoder;
  const struct {
    const char* name;
    std::string datagram;
    json row;
  } cases[] = {
      {"a name given twice counts with its last value", row(R"("a":1,"b":2,"a":"x")"),
       {{"a", "x"}, {"b", 2}}},
      {"blanks around", " \t\r\n" + row(R"("a" : 1 )") + " \n", {{"a", 1}}},
      {"64-bit integers at both ends", row(R"("a":18446744073709551615,"b":-9223372036854775808)"),
       {{"a", 18446744073709551615ull}, {"b", INT64_MIN}}},
      {"escapes and surrogate pairs", row(R"("s":"\u00e9\ud83d\udda5\n\/")"),
       {{"s", "\xc3\xa9\xf0\x9f\x96\xa5\n/"}}},
      {"nested values", row(R"("a":[1,[2,[]],{"y":null}],"o":{})"),
       {{"a", json::array({1, json::array({2, json::array()}), {{"y", nullptr}}})}, {"o", json::object()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(netcat::to_row(decoder.decode(c.datagram).object()), c.row);
  }
}

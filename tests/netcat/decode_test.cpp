// What the reply decoder accepts and refuses, and how its refusals read.
#include <gtest/gtest.h>

#include "netcat.h"
#include "netcat/row.h"
#include "reply.h"

namespace {

using nlohmann::json;

// Builds a row datagram with tag "7", adding a comma only when members are given: row("") is the
// 26-byte {"_tag":"7","_type":"row"}. Its first 9 bytes end inside the tag's string, which is how
// "unclosed string" leaves one open.
std::string row(const std::string& members) {
  return "{\"_tag\":\"7\",\"_type\":\"row\"" + (members.empty() ? "" : "," + members) + "}";
}

// The refusal's message without the start of the datagram it quotes.
std::string refusal(const std::string& datagram) {
  netcat::ReplyDecoder decoder;
  try {
    // The decoded value is dropped; only whether decode throws matters here.
    decoder.decode(datagram);
  } catch (const netcat::ProtocolError& e) {
    const std::string message = e.what();
    // Keeps the text before the quote, which RefusalsQuoteTheStartEscaped checks. When there is no
    // quote, find gives npos and the whole message is kept.
    return message.substr(0, message.find(" (it begins: "));
  }
  // Reached only when decode throws nothing; exceptions other than ProtocolError escape and fail
  // the test.
  return "accepted";
}

}  // namespace

// Each refusal names a plain reason, never a library's own terms.
TEST(Decode, RefusalsSayWhy) {
  using namespace std::string_literals;
  // Every syntax refusal shares this prefix. The UTF-8, object, tag and length refusals have their
  // own wording.
  const std::string not_json = "reply datagram is not JSON: ";
  const std::string structure =
      not_json + "a brace, bracket, comma, colon or name missing or out of place, or text after "
                 "the value";
  const std::string number = not_json +
                             "an invalid number, an integer beyond 64 bits or a number beyond "
                             "the range of a double";
  const std::string string_escape = not_json + "a string with an invalid escape or a lone surrogate";
  const std::string not_utf8 = "reply datagram is not valid UTF-8";
  // For "too long", the datagram is the 25 bytes of row("") before its brace, plus a comma, the 5
  // bytes "a":", 1000 x's, a quote and the brace: 1033 bytes.
  const struct {
    const char* name;
    std::string datagram;
    std::string message;
  } cases[] = {
      {"cut short", R"({"_tag":"7","_type":)", structure},
      {"empty", "", not_json + "no JSON value"},
      {"blanks only", " \n", not_json + "no JSON value"},
      {"text after the object", R"({"_tag":"7"} x)", structure},
      {"NUL after the object", R"({"_tag":"7"})" + "\0x"s, structure},
      {"byte order mark", "\xef\xbb\xbf" + row(""), structure},
      {"missing colon", R"({"_tag" "7"})", structure},
      {"trailing comma", R"({"_tag":"7",})", structure},
      {"bad literal", row(R"("a":tru)"), not_json + "an invalid literal"},
      {"leading zero", row(R"("a":01)"), number},
      {"bare minus", row(R"("a":-)"), number},
      {"integer beyond 64 bits", row(R"("a":18446744073709551616)"), number},
      {"negative integer beyond 64 bits", row(R"("a":-9223372036854775809)"), number},
      {"fraction beyond a double", row(R"("a":1e400)"), number},
      {"control character in a string", row("\"a\":\"x\x01y\""),
       not_json + "a control character in a string"},
      {"unclosed string", row("").substr(0, 9) + "abc", not_json + "a string left open"},
      {"bad escape", row(R"("a":"\q")"), string_escape},
      {"lone surrogate", row(R"("a":"\ud800")"), string_escape},
      {"reversed surrogates", row(R"("a":"\udc00\ud800")"), string_escape},
      {"invalid UTF-8", row("\"a\":\"\xff\""), not_utf8},
      {"encoded surrogate", row("\"a\":\"\xed\xa0\x80\""), not_utf8},
      {"overlong form", row("\"a\":\"\xc0\xaf\""), not_utf8},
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

// The refusal quotes the datagram's start, escaped as all of the edge's
// text is, and marks a longer datagram as cut.
TEST(Decode, RefusalsQuoteTheStartEscaped) {
  netcat::ReplyDecoder decoder;
  const struct {
    std::string datagram;
    std::string message;
  } cases[] = {
      {"{\"_tag\":\"7\"} \x1b[2J\xc2\x9b" "1m!",
       "reply datagram is not JSON: a brace, bracket, comma, colon or name missing or out of "
       "place, or text after the value (it begins: {\"_tag\":\"7\"} \\u001b[2J\\u009b1m!)"},
      {row(R"("a":"x\u0041")") + "\x1b[2J!" + std::string(40, 'y'),
       "reply datagram is not JSON: a brace, bracket, comma, colon or name missing or out of "
       "place, or text after the value (it begins: {\"_tag\":\"7\",\"_type\":\"row\",\"a\":\"x\\u0041\"}\\u001b[2J!"
       "yyyyyyyyyyyyyyyyyyy...)"},
      {"\xff{}", "reply datagram is not valid UTF-8 (it begins: \xef\xbf\xbd{})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.datagram);
    try {
      decoder.decode(c.datagram);
      // FAIL() returns from the test, so an accepted datagram also ends the remaining cases.
      FAIL() << "accepted";
    } catch (const netcat::ProtocolError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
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

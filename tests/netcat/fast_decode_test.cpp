// The simdjson decoder against the nlohmann-json one on datagrams where the
// two libraries could part ways: each case must come out the same in every
// respect (see decode_differential.h), and ordinary rows must take the fast
// path, or the speed is gone without anything failing.
#include <gtest/gtest.h>

#include "decode_differential.h"

namespace {

using testing_support::compare_decoders;

std::string row(const std::string& members) {
  return "{\"_tag\":\"7\",\"_type\":\"row\"" + (members.empty() ? "" : "," + members) + "}";
}

struct DecodeCase {
  const char* name;
  std::string datagram;
  bool fast;  // simdjson decodes it; otherwise nlohmann-json decides
};

TEST(FastDecode, AgreesWithTheReferenceDecoder) {
  using namespace std::string_literals;
  const std::vector<DecodeCase> cases = {
      {"edge row",
       row(R"("mode":"p2p","ip4addr":"10.0.0.5/24","purgeable":1,"local":0,)"
           R"("macaddr":"0A:1B:2C:3D:4E:5F","sockaddr":"203.0.113.7:50001",)"
           R"("desc":"laptop-lin","last_p2p":1700000000,"last_seen":1700000001)"),
       true},
      {"no members but tag and type", row(""), true},
      {"begin", R"({"_tag":"7","_type":"begin","cmd":"edges"})", true},
      {"error reply", R"({"_tag":"7","_type":"error","error":"badauth"})", true},
      {"error without text", R"({"_tag":"7","_type":"error"})", true},
      {"no type", R"({"_tag":"7"})", true},
      {"numeric tag", R"({"_tag":7,"_type":"end"})", true},
      {"type not text", R"({"_tag":"7","_type":[1,{"b":1,"a":2}]})", true},
      {"repeated names: the last counts", row(R"("a":1,"b":2,"a":"x","_tag":"8")"), true},
      {"repeated type", R"({"_tag":"7","_type":"row","_type":"end"})", true},
      {"names out of order, beyond ASCII",
       row("\"\xe7\x8e\x8b\":1,\"z\":2,\"A\":3,\"\xc3\xa9\":4,\"\":5"), true},
      {"text escapes", row(R"("s":"a\"b\\c\/d\b\f\n\r\t\u0001\u007f\u00e9\ud83d\udda5\u0000")"), true},
      {"numbers",
       row(R"("a":0,"b":-0,"c":-1,"d":9223372036854775807,"e":9223372036854775808,)"
           R"("f":18446744073709551615,"g":-9223372036854775808,"h":1.5,"i":-0.0,)"
           R"("j":1E2,"k":1e-400,"l":5e-324,"m":123456789012345678901234567890.5,"n":0.1)"),
       true},
      {"nested values", row(R"("a":[1,[2,[]],{"y":null,"x":true}],"o":{"b":{},"a":false})"), true},
      {"blanks around", " \t\r\n" + row(R"("a" : 1 )") + " \n", true},
      // What simdjson rejects and nlohmann-json takes or rejects in its own words.
      {"byte order mark", "\xef\xbb\xbf" + row(R"("a":1)"), false},
      {"a NUL after the object", row(R"("a":1)") + "\0garbage"s, false},
      {"integer beyond 64 bits", row(R"("a":18446744073709551616,"b":-9223372036854775809)"), false},
      {"fraction beyond double", row(R"("a":1e400)"), false},
      {"not JSON", "{\"_tag\":\"7\",", false},
      {"empty", "", false},
      {"trailing text", row("") + " x", false},
      {"not an object", R"(["_tag","7"])", false},
      {"no tag", R"({"_type":"begin"})", false},
      {"control character in text", row("\"a\":\"x\x01y\""), false},
      {"lone surrogate", row(R"("a":"\ud800")"), false},
      {"surrogates reversed", row(R"("a":"\udc00\ud800")"), false},
      {"high surrogate and a letter", row(R"("a":"\ud800\u0041")"), false},
      {"invalid UTF-8", row("\"a\":\"\xff\""), false},
      {"encoded surrogate", row("\"a\":\"\xed\xa0\x80\""), false},
      {"overlong encoding", row("\"a\":\"\xc0\xaf\""), false},
      {"beyond U+10FFFF", row("\"a\":\"\xf4\x90\x80\x80\""), false},
      {"leading zero", row(R"("a":01)"), false},
      {"bad literal", row(R"("a":tru)"), false},
      {"longer than allowed", row("\"a\":\"" + std::string(1010, 'x') + "\""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = compare_decoders(c.datagram);
    EXPECT_EQ(result.mismatch, "");
    EXPECT_EQ(result.fast, c.fast);
  }
}

// The JSON writer and the conversion to Row reuse how the last row's names
// sorted; rows whose names change must not be written with stale names.
TEST(FastDecode, RowsWhoseNamesChangeFromRowToRow) {
  const std::vector<std::string> answer = {
      row(R"("b":1,"a":2)"),
      row(R"("b":3,"a":4)"),
      row(R"("a":5,"b":6)"),
      row(R"("a":7)"),
      row(""),
      row(R"("a":8,"a":9,"c":{"y":1,"x":[{"q":1,"p":2},{"p":3}]})"),
      row(R"("c":{"x":[{"p":4},{"q":5,"p":6}],"y":2},"a":1)"),
      "\xef\xbb\xbf" + row(R"("b":1,"a":2)"),  // decoded by nlohmann-json
      row(R"("b":1,"a":2)"),
      row(R"("b":1,"a":2,"\u00e9":3)"),
      row(R"("b":1,"a":2)"),
  };
  const std::vector<std::string_view> datagrams(answer.begin(), answer.end());
  EXPECT_EQ(testing_support::compare_row_sequences(datagrams), "");
}

}  // namespace

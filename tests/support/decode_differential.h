// Decodes one datagram with both of the module's decoders, simdjson's
// (ReplyParser) and nlohmann-json's (decode_reply), and compares everything
// a caller can see of the result: whether it is accepted and the failure
// message, the tag comparison, the type and error texts, the row's value,
// and the row written as a text table and as JSON.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

struct DecodeComparison {
  std::string mismatch;  // empty when both decoders agree
  bool fast = false;     // simdjson decoded the datagram
};

DecodeComparison compare_decoders(std::string_view datagram);

}  // namespace testing_support

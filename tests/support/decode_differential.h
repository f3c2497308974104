// Decodes one datagram with both of the module's decoders, simdjson's
// (ReplyParser) and nlohmann-json's (decode_reply), and compares everything
// a caller can see of the result: whether it is accepted and the failure
// message, the tag comparison, the type and error texts, the row's value,
// and the row written as a text table and as JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct DecodeComparison {
  std::string mismatch;  // empty when both decoders agree
  bool fast = false;     // simdjson decoded the datagram
};

DecodeComparison compare_decoders(std::string_view datagram);

// The datagrams as the rows of one answer, in turn, through both decoders:
// written as a JSON array and as a text table (every member a column,
// sorted by the first), and kept as Rows. The result is empty when both
// agree; datagrams either decoder rejects are left out. This covers what
// the consumers remember from one row to the next.
std::string compare_row_sequences(const std::vector<std::string_view>& datagrams);

}  // namespace testing_support

// Any bytes as reply datagrams (the input split at line feeds), decoded by
// simdjson (ReplyParser) and by nlohmann-json (decode_reply): both must
// accept or reject each alike, with the same message, and agree on
// everything a caller sees of the result, also over the datagrams as the
// rows of one answer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "decode_differential.h"

[[noreturn]] void differ(const std::string& what) {
  std::fprintf(stderr, "decoders differ: %s\n", what.c_str());
  std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> datagrams;
  for (std::size_t start = 0;;) {
    const std::size_t nl = input.find('\n', start);
    datagrams.push_back(input.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  for (const std::string_view d : datagrams) {
    const auto result = testing_support::compare_decoders(d);
    if (!result.mismatch.empty()) differ(result.mismatch);
  }
  if (datagrams.size() > 1) {
    const std::string mismatch = testing_support::compare_row_sequences(datagrams);
    if (!mismatch.empty()) differ(mismatch);
  }
  return 0;
}

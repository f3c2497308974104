// Any bytes as one reply datagram, decoded by simdjson (ReplyParser) and by
// nlohmann-json (decode_reply): both must accept or reject it alike, with
// the same message, and agree on everything a caller sees of the result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "decode_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto result = testing_support::compare_decoders(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!result.mismatch.empty()) {
    std::fprintf(stderr, "decoders differ: %s\n", result.mismatch.c_str());
    std::abort();
  }
  return 0;
}

// The JSON writer: for any value that parses, the written text is ASCII and
// parses back to the same value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "netcat.h"
#include "text_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nlohmann::json value = nlohmann::json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  std::string text = netcat::json_dumps(value);
  for (unsigned char c : text) {
    if (c >= 0x80) std::abort();
  }
  nlohmann::json again = nlohmann::json::parse(text, nullptr, false);
  if (again.is_discarded() || again != value) std::abort();
  return 0;
}

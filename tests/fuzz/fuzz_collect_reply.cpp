// Reply collection over a sequence of datagrams (the input split at line
// feeds) for the request tagged "7": an outcome or a Failure, nothing else.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "netcat.h"
#include "reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> datagrams;
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (;;) {
    size_t nl = input.find('\n', start);
    datagrams.push_back(input.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  size_t next = 0;
  size_t observed = 0;
  try {
    netcat::CallOutcome out = netcat::collect_reply(
        "7",
        [&] {
          if (next == datagrams.size()) throw netcat::Timeout("input exhausted");
          return datagrams[next++];
        },
        [&](const netcat::Row&) { ++observed; });
    if (out.subscribed && !out.rows.empty()) std::abort();
    if (out.rows.size() != observed || out.rows.size() > datagrams.size()) std::abort();
    for (const auto& row : out.rows) {
      if (!row.is_object() || row.contains("_tag") || row.contains("_type")) std::abort();
    }
  } catch (const netcat::Failure&) {
  }
  return 0;
}

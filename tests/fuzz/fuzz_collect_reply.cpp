// Reply collection over a sequence of datagrams (the input split at line
// feeds) for the request tagged "7": an outcome or a Failure, nothing else.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "netcat.h"
#include "netcat/row.h"
#include "reply.h"

// The input is split at every line feed, so n feeds give n+1 datagrams, empty ones included;
// "a\n\nb" gives "a", "", "b".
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
  netcat::Rows rows;
  netcat::ReplyDecoder decoder;
  try {
    netcat::CallOutcome out = netcat::collect_rows(
        "7",
        [&]() -> std::string_view {
          // Running out of datagrams ends the collection with a Timeout, as a silent edge would.
          if (next == datagrams.size()) throw netcat::Timeout("input exhausted");
          return datagrams[next++];
        },
        decoder, [&](const simdjson::dom::object& row) { rows.push_back(netcat::to_row(row)); });
    // collect_rows passes each row to the callback and leaves out.rows to the caller, so it must
    // come back empty here.
    if (!out.rows.empty()) std::abort();
    if (out.subscribed && !rows.empty()) std::abort();
    // Each datagram gives at most one row.
    if (rows.size() > datagrams.size()) std::abort();
    for (const auto& row : rows) {
      if (!row.is_object() || row.contains("_tag") || row.contains("_type")) std::abort();
    }
  } catch (const netcat::Failure&) {
  }
  return 0;
}

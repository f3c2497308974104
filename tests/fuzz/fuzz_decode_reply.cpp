// Any bytes as one reply datagram: a decoded reply or a ProtocolError,
// never a crash, a read past the datagram or another kind of exception.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "netcat.h"
#include "reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    netcat::Reply r = netcat::decode_reply(bytes);
    if (size > netcat::kMaxDatagram || !r.body.is_object()) std::abort();
    r.has_tag("7");
    try {
      r.type();
      r.error();
    } catch (const netcat::ProtocolError&) {
    }
    netcat::Row row = r.payload();
    if (row.contains("_tag") || row.contains("_type")) std::abort();
  } catch (const netcat::ProtocolError&) {
  }
  return 0;
}

// Any bytes as one reply datagram: a decoded reply or a ProtocolError whose
// message is one line without control characters (it quotes the edge's
// bytes), never a crash, a read past the datagram or another kind of
// exception.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "netcat.h"
#include "netcat/row.h"
#include "reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static netcat::ReplyDecoder decoder;
  try {
    const netcat::Reply& r = decoder.decode(bytes);
    if (size > netcat::kMaxDatagram) std::abort();
    r.has_tag("7");
    try {
      r.type();
      r.error();
    } catch (const netcat::ProtocolError&) {
    }
    netcat::Row row = netcat::to_row(r.object());
    if (!row.is_object() || row.contains("_tag") || row.contains("_type")) std::abort();
    netcat::compact_json(row);
  } catch (const netcat::ProtocolError& e) {
    for (const char* c = e.what(); *c != '\0'; ++c) {
      if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) std::abort();
    }
  }
  return 0;
}

// Internal: decoding of reply datagrams and the collection of an answer,
// pure over where the datagrams come from so that tests and fuzzers drive
// them without a socket.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "netcat/protocol.h"

namespace netcat {

// A reply datagram checked as far as reply collection needs before the tag
// comparison: at most kMaxDatagram bytes, UTF-8, a JSON object with "_tag".
struct Reply {
  Row body;  // the whole object, "_tag" and "_type" included

  // True when "_tag" is a JSON string equal to tag (a number never matches).
  bool has_tag(std::string_view tag) const;
  // The "_type" text as value_text() shows it (any other JSON value as its
  // JSON text, which then fails as an unknown type), so it can stand in a
  // message as it is; throws ProtocolError when it is missing.
  std::string type() const;
  // The "error" text of an error reply as value_text() shows it; throws
  // ProtocolError when missing.
  std::string error() const;
  // The body without "_tag" and "_type".
  Row payload() const&;
  Row payload() &&;
};

// Decodes one datagram; throws ProtocolError saying what is wrong with it.
Reply decode_reply(std::string_view bytes);

// Yields the next datagram from the edge's address and port, already past
// the sender check; throws Timeout or SocketError.
using DatagramSource = std::function<std::string()>;
// Receives each row as it is collected (the client's debug rows).
using RowObserver = std::function<void(const Row&)>;
// Told of each datagram that belongs to the answer: the request's tag and
// any type but "replacing". The client's reply timeout counts from the
// last one, so other tags, "replacing" and foreign datagrams never extend it.
using ProgressObserver = std::function<void()>;

// Reply collection for the request whose tag text is tag: waits for "begin"
// (skipping "replacing"), then collects rows until "end" (at most
// kMaxAnswerBytes of them).
CallOutcome collect_reply(const std::string& tag, const DatagramSource& next,
                          const RowObserver& on_row = nullptr,
                          const ProgressObserver& on_progress = nullptr);

}  // namespace netcat

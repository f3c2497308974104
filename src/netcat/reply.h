// Internal: the decoding of reply datagrams and the collection of an answer,
// pure over where the datagrams come from so that tests and fuzzers drive
// them without a socket.
//
// A reply datagram is decoded by simdjson, and what it accepts is what the
// client accepts:
// - at most kMaxDatagram bytes of UTF-8 (invalid UTF-8, encoded surrogates
//   and overlong forms are refused) holding exactly one JSON value, with
//   blanks around it allowed and nothing else; a byte order mark is refused;
// - the value must be an object with a "_tag" member;
// - a member name given twice is kept twice in the decoded object; every
//   reader of rows (to_row, the tool's tables and JSON, the window) takes
//   the last value, so a name counts once;
// - integers from -2^63 to 2^64-1; an integer beyond 64 bits and a
//   fraction beyond the range of a double are refused, not rounded;
// - nesting as deep as a datagram can hold (simdjson's limit is far above
//   what 1024 bytes can open).
// A refused datagram fails with a ProtocolError saying what is wrong, in
// plain words for the decoder's reason, and quoting the datagram's start.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "netcat/client.h"

namespace netcat {

// One decoded reply datagram; valid until its decoder decodes the next.
class Reply {
 public:
  // The whole object, "_tag" and "_type" included.
  const simdjson::dom::object& object() const { return object_; }
  // True when "_tag" is a JSON string equal to tag (a number never matches).
  bool has_tag(std::string_view tag) const;
  // The "_type" text as value_text() shows it (any other JSON value as its
  // JSON text, which then fails as an unknown type), so it can stand in a
  // message as it is; throws ProtocolError when it is missing.
  std::string type() const;
  // The "error" member of an error reply as received (EdgeError's word);
  // throws ProtocolError when it is missing.
  std::string error() const;

 private:
  friend class ReplyDecoder;
  simdjson::dom::element root_;
  simdjson::dom::object object_;
  simdjson::dom::element tag_, type_, error_;
  bool has_tag_ = false, has_type_ = false, has_error_ = false;
};

// Decodes reply datagrams into one reused document, so a row costs no
// allocation until a reader keeps something of it.
class ReplyDecoder {
 public:
  // Checks and decodes one datagram; throws ProtocolError for one it
  // refuses (see above).
  const Reply& decode(std::string_view bytes);

 private:
  simdjson::dom::parser parser_;
  Reply reply_;
};

// Fails with the message for a datagram of length bytes, past kMaxDatagram.
[[noreturn]] void refuse_too_long(std::size_t length);

// Yields the next datagram from the edge's address and port, already past
// the sender check, as a view that stays valid until the next call; throws
// Timeout or SocketError.
using DatagramSource = std::function<std::string_view()>;
// Told of each datagram that belongs to the answer: the request's tag and
// any type but "replacing". The client's reply timeout counts from the
// last one, so other tags, "replacing" and foreign datagrams never extend it.
using ProgressObserver = std::function<void()>;

// Reply collection for the request whose tag text is tag: waits for "begin"
// (skipping "replacing"), then hands each row to each_row until "end" (at
// most kMaxAnswerBytes of rows). An "error" before "begin" fails the call
// at once; one after it fails the call at "end" (the last of several), or
// when next() times out or passes the call's bound (Timeout, CallTooLong)
// while it is pending. The outcome's row list stays empty; a row already
// handed on belongs to an answer that may still fail at its "end".
CallOutcome collect_rows(const std::string& tag, const DatagramSource& next,
                         ReplyDecoder& decoder, const RowVisitor& each_row,
                         const ProgressObserver& on_progress = nullptr);

}  // namespace netcat

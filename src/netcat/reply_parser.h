// Internal: the fast decoding of reply datagrams and the reply collection
// built on it.
//
// ReplyParser decodes with simdjson into a document it reuses, so a row
// costs no allocation until a consumer keeps something of it. Whatever
// simdjson rejects goes to decode_reply (nlohmann-json), which decides:
// the accepted datagrams, their values and every failure message are
// therefore those of decode_reply, for any input.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json_view.h"
#include "netcat/client.h"
#include "reply.h"

namespace netcat {

// One checked reply datagram (see Reply); valid until its parser decodes
// the next one.
class DecodedReply {
 public:
  bool has_tag(std::string_view tag) const;
  std::string type() const;
  std::string error() const;
  // The row or event: the object without "_tag" and "_type".
  JsonView payload() const;
  // False when nlohmann-json decoded the datagram (simdjson rejected it).
  bool fast() const { return !slow_; }

 private:
  friend class ReplyParser;
  DecodedReply() = default;

  std::optional<Reply> slow_;
  std::optional<JsonView> body_, payload_, tag_, type_, error_;
};

class ReplyParser {
 public:
  ReplyParser();
  ~ReplyParser();
  ReplyParser(const ReplyParser&) = delete;
  ReplyParser& operator=(const ReplyParser&) = delete;

  // Checks and decodes one datagram as decode_reply does; throws its
  // ProtocolError for a datagram it rejects.
  const DecodedReply& decode(std::string_view bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reply collection (see collect_reply) that hands each row to each_row
// instead of keeping it; the outcome's row list stays empty. A row already
// handed on belongs to an answer that may still fail at its "end".
CallOutcome collect_rows(const std::string& tag, const DatagramSource& next,
                         ReplyParser& parser, const RowVisitor& each_row,
                         const ProgressObserver& on_progress = nullptr);

}  // namespace netcat

// Decoding of reply datagrams and the two-phase collection of an answer.
#include <string>

#include "reply.h"
#include "reply_parser.h"
#include "utf8.h"

namespace netcat {
namespace {

const char* const kTag = "_tag";
const char* const kType = "_type";

[[noreturn]] void unknown_type(const std::string& type) {
  throw ProtocolError("Unknown data type " + type + " from edge");
}

// Thrown with `rows` rows collected; unwinding frees those kept.
[[noreturn]] void answer_too_large(std::size_t rows) {
  throw ProtocolError("the edge's answer passed the " + std::to_string(kMaxAnswerBytes >> 20) +
                      " MiB a client accepts, after " + std::to_string(rows) +
                      " rows without an \"end\"; its rows are dropped");
}

// What Reply and DecodedReply answer alike, from the members they found.
bool tag_is(const std::optional<JsonView>& t, std::string_view tag) {
  return t && t->kind() == JsonView::Kind::string && t->text() == tag;
}

std::string type_of(const std::optional<JsonView>& type, const JsonView& body) {
  if (!type) {
    throw ProtocolError("reply datagram has no \"_type\": " + compact_json(body.to_json()));
  }
  return value_text(*type);
}

std::string error_of(const std::optional<JsonView>& error, const JsonView& body) {
  if (!error) throw ProtocolError("error reply without \"error\": " + compact_json(body.to_json()));
  return value_text(*error);
}

}  // namespace

bool Reply::has_tag(std::string_view tag) const { return tag_is(JsonView(body).find(kTag), tag); }

std::string Reply::type() const { return type_of(JsonView(body).find(kType), JsonView(body)); }

std::string Reply::error() const { return error_of(JsonView(body).find("error"), JsonView(body)); }

Row Reply::payload() const& { return Reply(*this).payload(); }

Row Reply::payload() && {
  Row row = std::move(body);
  row.erase(kTag);
  row.erase(kType);
  return row;
}

bool DecodedReply::has_tag(std::string_view tag) const { return tag_is(tag_, tag); }
std::string DecodedReply::type() const { return type_of(type_, *body_); }
std::string DecodedReply::error() const { return error_of(error_, *body_); }

JsonView DecodedReply::payload() const { return *payload_; }

Reply decode_reply(std::string_view bytes) {
  if (bytes.size() > kMaxDatagram) {
    throw ProtocolError("reply datagram of " + std::to_string(bytes.size()) +
                        " bytes is longer than the " + std::to_string(kMaxDatagram) +
                        " bytes allowed");
  }
  if (auto bad = utf8::first_invalid(bytes)) {
    throw ProtocolError("reply datagram is not valid UTF-8 (at byte " + std::to_string(*bad) + ")");
  }
  Reply reply;
  try {
    reply.body = nlohmann::json::parse(bytes);
  } catch (const nlohmann::json::exception& e) {
    // The parser's message quotes the bytes it stopped at.
    throw ProtocolError("reply datagram is not JSON: " + one_line(e.what()));
  }
  if (!reply.body.is_object()) throw ProtocolError("reply datagram is not a JSON object");
  if (!reply.body.contains(kTag)) throw ProtocolError("reply datagram has no \"_tag\"");
  return reply;
}

CallOutcome collect_rows(const std::string& tag, const DatagramSource& next,
                         ReplyParser& parser, const RowVisitor& each_row,
                         const ProgressObserver& on_progress) {
  auto progress = [&] {
    if (on_progress) on_progress();
  };
  // Phase 1: wait for the answer to begin.
  for (;;) {
    const DecodedReply& r = parser.decode(next());
    if (!r.has_tag(tag)) continue;  // a late reply to an earlier request
    const std::string type = r.type();
    if (type == "replacing") continue;
    progress();
    if (type == "error") throw ProtocolError("Error: " + r.error());
    if (type == "subscribe") return CallOutcome::Subscribed();
    if (type == "begin") break;
    unknown_type(type);
  }
  // Phase 2: hand on rows until "end"; an error reply is held until then.
  std::size_t rows = 0;
  std::size_t row_bytes = 0;
  std::optional<std::string> pending_error;
  for (;;) {
    const std::string datagram = next();
    const DecodedReply& r = parser.decode(datagram);
    if (!r.has_tag(tag)) continue;
    progress();
    const std::string type = r.type();
    if (type == "error") {
      pending_error = "Error: " + r.error();
    } else if (type == "end") {
      if (pending_error) throw ProtocolError(*pending_error);
      return CallOutcome::FromRows({});
    } else if (type == "row") {
      row_bytes += datagram.size();
      if (row_bytes > kMaxAnswerBytes) answer_too_large(rows);
      ++rows;
      each_row(r.payload());
    } else {
      unknown_type(type);
    }
  }
}

CallOutcome collect_reply(const std::string& tag, const DatagramSource& next,
                          const RowObserver& on_row, const ProgressObserver& on_progress) {
  ReplyParser parser;
  Rows rows;
  MemberOrder order;
  CallOutcome outcome = collect_rows(
      tag, next, parser,
      [&](const JsonView& row) {
        rows.push_back(row.to_json(&order));
        if (on_row) on_row(rows.back());
      },
      on_progress);
  if (!outcome.subscribed) outcome.rows = std::move(rows);
  return outcome;
}

}  // namespace netcat

// Decoding of reply datagrams and the two-phase collection of an answer.
#include <string>

#include "reply.h"
#include "utf8.h"

namespace netcat {
namespace {

const char* const kTag = "_tag";
const char* const kType = "_type";

[[noreturn]] void unknown_type(const std::string& type) {
  throw ProtocolError("Unknown data type " + type + " from edge");
}

// Thrown with `rows` rows collected; unwinding frees them.
[[noreturn]] void answer_too_large(std::size_t rows) {
  throw ProtocolError("the edge's answer passed the " + std::to_string(kMaxAnswerBytes >> 20) +
                      " MiB a client accepts, after " + std::to_string(rows) +
                      " rows without an \"end\"; its rows are dropped");
}

}  // namespace

bool Reply::has_tag(std::string_view tag) const {
  const auto& t = body.at(kTag);
  return t.is_string() && t.get_ref<const std::string&>() == tag;
}

std::string Reply::type() const {
  auto it = body.find(kType);
  if (it == body.end()) throw ProtocolError("reply datagram has no \"_type\": " + compact_json(body));
  return value_text(*it);
}

std::string Reply::error() const {
  auto it = body.find("error");
  if (it == body.end()) throw ProtocolError("error reply without \"error\": " + compact_json(body));
  return value_text(*it);
}

Row Reply::payload() const& { return Reply(*this).payload(); }

Row Reply::payload() && {
  Row row = std::move(body);
  row.erase(kTag);
  row.erase(kType);
  return row;
}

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

CallOutcome collect_reply(const std::string& tag, const DatagramSource& next,
                          const RowObserver& on_row, const ProgressObserver& on_progress) {
  auto progress = [&] {
    if (on_progress) on_progress();
  };
  // Phase 1: wait for the answer to begin.
  for (;;) {
    Reply r = decode_reply(next());
    if (!r.has_tag(tag)) continue;  // a late reply to an earlier request
    const std::string type = r.type();
    if (type == "replacing") continue;
    progress();
    if (type == "error") throw ProtocolError("Error: " + r.error());
    if (type == "subscribe") return CallOutcome::Subscribed();
    if (type == "begin") break;
    unknown_type(type);
  }
  // Phase 2: collect rows until "end"; an error reply is held until then.
  Rows rows;
  std::size_t row_bytes = 0;
  std::optional<std::string> pending_error;
  for (;;) {
    const std::string datagram = next();
    Reply r = decode_reply(datagram);
    if (!r.has_tag(tag)) continue;
    progress();
    const std::string type = r.type();
    if (type == "error") {
      pending_error = "Error: " + r.error();
    } else if (type == "end") {
      if (pending_error) throw ProtocolError(*pending_error);
      return CallOutcome::FromRows(std::move(rows));
    } else if (type == "row") {
      row_bytes += datagram.size();
      if (row_bytes > kMaxAnswerBytes) answer_too_large(rows.size());
      rows.push_back(std::move(r).payload());
      if (on_row) on_row(rows.back());
    } else {
      unknown_type(type);
    }
  }
}

}  // namespace netcat

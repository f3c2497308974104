// Decoding of reply datagrams and the two-phase collection of an answer.
#include "reply.h"

#include <optional>
#include <string>

#include "netcat/row.h"

namespace netcat {
namespace {

namespace dom = simdjson::dom;

[[noreturn]] void unknown_type(const std::string& type) {
  throw ProtocolError("Unknown data type " + type + " from edge");
}

// Thrown with `rows` rows collected.
[[noreturn]] void answer_too_large(std::size_t rows) {
  throw ProtocolError("the edge's answer passed the " + std::to_string(kMaxAnswerBytes >> 20) +
                      " MiB a client accepts, after " + std::to_string(rows) +
                      " rows without an \"end\"; its rows are dropped");
}

// simdjson's reasons for refusing a text, in plain words. Its structural
// error (TAPE_ERROR) covers every misplaced or missing brace, bracket,
// comma, colon or name, and text after the value; the start of the
// datagram, quoted with the reason, shows which.
struct Reason {
  simdjson::error_code code;
  const char* words;
};
constexpr Reason kReasons[] = {
    {simdjson::EMPTY, "no JSON value"},
    {simdjson::TAPE_ERROR,
     "a brace, bracket, comma, colon or name missing or out of place, or text after the value"},
    {simdjson::INCOMPLETE_ARRAY_OR_OBJECT, "an object or array left open"},
    {simdjson::TRAILING_CONTENT, "text after the JSON value"},
    {simdjson::DEPTH_ERROR, "nested too deeply"},
    {simdjson::STRING_ERROR, "a string with an invalid escape or a lone surrogate"},
    {simdjson::UNESCAPED_CHARS, "a control character in a string"},
    {simdjson::UNCLOSED_STRING, "a string left open"},
    {simdjson::T_ATOM_ERROR, "an invalid literal"},
    {simdjson::F_ATOM_ERROR, "an invalid literal"},
    {simdjson::N_ATOM_ERROR, "an invalid literal"},
    {simdjson::NUMBER_ERROR,
     "an invalid number, an integer beyond 64 bits or a number beyond the range of a double"},
    {simdjson::NUMBER_OUT_OF_RANGE, "a number beyond 64 bits or the range of a double"},
    {simdjson::CAPACITY, "too large to decode"},
};

const char* plain_reason(simdjson::error_code error) {
  for (const Reason& r : kReasons) {
    if (r.code == error) return r.words;
  }
  return "malformed text";
}

// How much of a refused datagram its message quotes, in bytes.
constexpr std::size_t kQuoted = 64;

// The start of a refused datagram, escaped as all of the edge's text is.
std::string quoted_start(std::string_view bytes) {
  std::string text = one_line(bytes.substr(0, kQuoted));
  if (bytes.size() > kQuoted) text += "...";
  return text;
}

[[noreturn]] void refuse(std::string_view bytes, simdjson::error_code error) {
  if (error == simdjson::MEMALLOC) throw ProtocolError("out of memory decoding a reply datagram");
  const std::string what = error == simdjson::UTF8_ERROR
                               ? "reply datagram is not valid UTF-8"
                               : std::string("reply datagram is not JSON: ") + plain_reason(error);
  throw ProtocolError(what + " (it begins: " + quoted_start(bytes) + ")");
}

}  // namespace

void refuse_too_long(std::size_t length) {
  throw ProtocolError("reply datagram of " + std::to_string(length) +
                      " bytes is longer than the " + std::to_string(kMaxDatagram) +
                      " bytes allowed");
}

bool Reply::has_tag(std::string_view tag) const {
  return has_tag_ && tag_.type() == dom::element_type::STRING &&
         tag_.get_string().value_unsafe() == tag;
}

std::string Reply::type() const {
  if (!has_type_) {
    throw ProtocolError("reply datagram has no \"_type\": " + compact_json(to_json(root_)));
  }
  return value_text(type_);
}

std::string Reply::error() const {
  if (!has_error_) {
    throw ProtocolError("error reply without \"error\": " + compact_json(to_json(root_)));
  }
  if (error_.type() == dom::element_type::STRING) return std::string(error_.get_string().value_unsafe());
  return to_json(error_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const Reply& ReplyDecoder::decode(std::string_view bytes) {
  if (bytes.size() > kMaxDatagram) refuse_too_long(bytes.size());
  // The parser reads a padded copy of the bytes.
  dom::element root;
  if (const auto error = parser_.parse(bytes.data(), bytes.size()).get(root)) refuse(bytes, error);
  if (root.type() != dom::element_type::OBJECT) {
    throw ProtocolError("reply datagram is not a JSON object");
  }
  Reply& r = reply_;
  r.root_ = root;
  r.object_ = root.get_object().value_unsafe();
  r.has_tag_ = r.has_type_ = r.has_error_ = false;
  for (const dom::key_value_pair member : r.object_) {
    // A name given twice counts with its last value.
    if (member.key == "_tag") {
      r.tag_ = member.value;
      r.has_tag_ = true;
    } else if (member.key == "_type") {
      r.type_ = member.value;
      r.has_type_ = true;
    } else if (member.key == "error") {
      r.error_ = member.value;
      r.has_error_ = true;
    }
  }
  if (!r.has_tag_) throw ProtocolError("reply datagram has no \"_tag\"");
  return r;
}

CallOutcome collect_rows(const std::string& tag, const DatagramSource& next,
                         ReplyDecoder& decoder, const RowVisitor& each_row,
                         const ProgressObserver& on_progress) {
  auto progress = [&] {
    if (on_progress) on_progress();
  };
  // Phase 1: wait for the answer to begin.
  for (;;) {
    const Reply& r = decoder.decode(next());
    if (!r.has_tag(tag)) continue;  // a late reply to an earlier request
    const std::string type = r.type();
    if (type == "replacing") continue;
    progress();
    if (type == "error") throw EdgeError(r.error());
    if (type == "subscribe") return CallOutcome::Subscribed();
    if (type == "begin") break;
    unknown_type(type);
  }
  // Phase 2: hand on rows until "end". An error reply is held, the latest
  // in place of any earlier one, and fails the call at its "end"; a type
  // out of place still fails with its own message. An edge that falls
  // silent (or keeps sending past the call's bound) after an error has
  // answered all the same: the call fails with that error, not with the
  // wait's.
  std::size_t rows = 0;
  std::size_t row_bytes = 0;
  std::optional<EdgeError> pending;
  for (;;) {
    std::string_view datagram;
    try {
      datagram = next();
    } catch (const Timeout&) {
      if (pending) throw *pending;
      throw;
    } catch (const CallTooLong&) {
      if (pending) throw *pending;
      throw;
    }
    const Reply& r = decoder.decode(datagram);
    if (!r.has_tag(tag)) continue;
    progress();
    const std::string type = r.type();
    if (type == "error") {
      pending.emplace(r.error());
    } else if (type == "end") {
      if (pending) throw *pending;
      return CallOutcome::FromRows({});
    } else if (type == "row") {
      row_bytes += datagram.size();
      if (row_bytes > kMaxAnswerBytes) answer_too_large(rows);
      ++rows;
      each_row(r.object());
    } else {
      unknown_type(type);
    }
  }
}

}  // namespace netcat

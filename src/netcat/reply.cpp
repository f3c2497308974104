// Decoding of reply datagrams and the two-phase collection of an answer.
#include "reply.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "netcat/row.h"
#include "utf8.h"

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

// ---- where a refused text stops being JSON ----------------------------------
//
// simdjson says why it refused a text but not where. For the message, the
// text is scanned again by the grammar of JSON (RFC 8259) and the decoder's
// own limits: the first fault found, with its byte offset.

struct Fault {
  std::size_t at;
  const char* what;
};

class FaultFinder {
 public:
  explicit FaultFinder(std::string_view text) : s_(text) {}

  std::optional<Fault> find() {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") return Fault{0, "a byte order mark"};
    blanks();
    if (!value(0)) return fault_;
    blanks();
    if (i_ < s_.size()) return Fault{i_, "text after the JSON value"};
    return std::nullopt;
  }

 private:
  // simdjson's default: no datagram comes near it.
  static constexpr int kMaxDepth = 1024;

  bool fail(const char* what) {
    fault_ = Fault{i_, what};
    return false;
  }
  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  bool unexpected() { return fail(at_end() ? "unexpected end of text" : "unexpected character"); }

  void blanks() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++i_;
  }

  bool value(int depth) {
    if (at_end()) return unexpected();
    switch (peek()) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool object(int depth) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    ++i_;
    blanks();
    if (!at_end() && peek() == '}') return ++i_, true;
    for (;;) {
      blanks();
      if (at_end() || peek() != '"') return at_end() ? unexpected() : fail("expected a member name");
      if (!string()) return false;
      blanks();
      if (at_end() || peek() != ':') return at_end() ? unexpected() : fail("expected ':'");
      ++i_;
      blanks();
      if (!value(depth)) return false;
      blanks();
      if (at_end()) return unexpected();
      if (peek() == '}') return ++i_, true;
      if (peek() != ',') return fail("expected ',' or '}'");
      ++i_;
    }
  }

  bool array(int depth) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    ++i_;
    blanks();
    if (!at_end() && peek() == ']') return ++i_, true;
    for (;;) {
      blanks();
      if (!value(depth)) return false;
      blanks();
      if (at_end()) return unexpected();
      if (peek() == ']') return ++i_, true;
      if (peek() != ',') return fail("expected ',' or ']'");
      ++i_;
    }
  }

  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return fail("invalid literal");
    i_ += word.size();
    return true;
  }

  // The four hex digits at `at` as a number, or -1.
  long hex4(std::size_t at) const {
    if (at + 4 > s_.size()) return -1;
    long v = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
      const char c = s_[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return -1;
      v = v * 16 + digit;
    }
    return v;
  }

  bool string() {
    ++i_;
    for (;;) {
      if (at_end()) return fail("unexpected end of text in a string");
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') return ++i_, true;
      if (c < 0x20) return fail("control character in a string");
      if (c != '\\') {
        ++i_;
        continue;
      }
      const std::size_t escape = i_;
      ++i_;
      if (at_end()) return fail("unexpected end of text in a string");
      if (std::string_view("\"\\/bfnrt").find(peek()) != std::string_view::npos) {
        ++i_;
        continue;
      }
      if (peek() != 'u') return i_ = escape, fail("invalid escape in a string");
      const long unit = hex4(i_ + 1);
      if (unit < 0) return i_ = escape, fail("invalid \\u escape in a string");
      i_ += 5;
      if (unit >= 0xDC00 && unit <= 0xDFFF) return i_ = escape, fail("lone surrogate in a string");
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        const long low = s_.substr(i_, 2) == "\\u" ? hex4(i_ + 2) : -1;
        if (low < 0xDC00 || low > 0xDFFF) return i_ = escape, fail("lone surrogate in a string");
        i_ += 6;
      }
    }
  }

  bool digits() {
    const std::size_t start = i_;
    while (!at_end() && peek() >= '0' && peek() <= '9') ++i_;
    return i_ > start;
  }

  bool number() {
    const std::size_t start = i_;
    if (peek() == '-') ++i_;
    if (at_end() || peek() < '0' || peek() > '9') return i_ = start, unexpected();
    if (peek() == '0') {
      ++i_;
      if (!at_end() && peek() >= '0' && peek() <= '9') return i_ = start, fail("invalid number");
    } else {
      digits();
    }
    bool integer = true;
    if (!at_end() && peek() == '.') {
      integer = false;
      ++i_;
      if (!digits()) return i_ = start, fail("invalid number");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      integer = false;
      ++i_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++i_;
      if (!digits()) return i_ = start, fail("invalid number");
    }
    const std::string text(s_.substr(start, i_ - start));
    if (integer) {
      errno = 0;
      if (text[0] == '-') {
        std::strtoll(text.c_str(), nullptr, 10);
      } else {
        std::strtoull(text.c_str(), nullptr, 10);
      }
      if (errno == ERANGE) return i_ = start, fail("integer beyond 64 bits");
    } else if (std::isinf(std::strtod(text.c_str(), nullptr))) {
      return i_ = start, fail("number beyond the range of a double");
    }
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  Fault fault_{0, ""};
};

// simdjson's reasons in plain words, for a fault the scan did not find.
const char* plain_reason(simdjson::error_code error) {
  switch (error) {
    case simdjson::EMPTY: return "no JSON value";
    case simdjson::DEPTH_ERROR: return "nested too deeply";
    case simdjson::STRING_ERROR: return "invalid string";
    case simdjson::UNESCAPED_CHARS: return "control character in a string";
    case simdjson::UNCLOSED_STRING: return "unexpected end of text in a string";
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR: return "invalid literal";
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE: return "invalid number";
    default: return "malformed text";
  }
}

// How much of the text around a fault a message shows, in bytes.
constexpr std::size_t kNearBefore = 16;
constexpr std::size_t kNearAfter = 8;

[[noreturn]] void refuse(std::string_view bytes, simdjson::error_code error) {
  if (auto bad = utf8::first_invalid(bytes)) {
    throw ProtocolError("reply datagram is not valid UTF-8 (at byte " + std::to_string(*bad) + ")");
  }
  if (error == simdjson::MEMALLOC) throw ProtocolError("out of memory decoding a reply datagram");
  if (auto fault = FaultFinder(bytes).find()) {
    // The text around the fault, as the edge's text is always shown.
    const std::size_t from = fault->at > kNearBefore ? fault->at - kNearBefore : 0;
    throw ProtocolError(std::string("reply datagram is not JSON: ") + fault->what + " at byte " +
                        std::to_string(fault->at) + " (near: " +
                        one_line(bytes.substr(from, fault->at - from + kNearAfter)) + ")");
  }
  throw ProtocolError(std::string("reply datagram is not JSON: ") + plain_reason(error));
}

}  // namespace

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
  if (bytes.size() > kMaxDatagram) {
    throw ProtocolError("reply datagram of " + std::to_string(bytes.size()) +
                        " bytes is longer than the " + std::to_string(kMaxDatagram) +
                        " bytes allowed");
  }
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
  // Phase 2: hand on rows until "end". An error reply ends the answer: the
  // call fails at once with the edge's word, whether or not an "end"
  // follows (one that does is skipped by the next call, as a late reply).
  std::size_t rows = 0;
  std::size_t row_bytes = 0;
  for (;;) {
    const std::string datagram = next();
    const Reply& r = decoder.decode(datagram);
    if (!r.has_tag(tag)) continue;
    progress();
    const std::string type = r.type();
    if (type == "error") {
      throw EdgeError(r.error());
    } else if (type == "end") {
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

// The management protocol's two datagram forms as the edge sees them:
// parsing a request, and framing the JSON replies to it.
//
// Request:  <type> <options> <cmdline>, single blanks, where type is r, w or
//           s and options is the tag (0..999) or tag:1:key (the key runs to
//           the blank, unescaped).
// Reply:    one JSON object per datagram, at most 1024 bytes, always with
//           "_tag" (the request's tag as a JSON string) and "_type".
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace edge_sim {

constexpr std::size_t kMaxReply = 1024;

struct Request {
  char type = 'r';
  std::string tag;
  std::optional<std::string> key;
  std::string command;  // first word of the command line
  std::string args;     // the rest of it, outer blanks removed
};

// A request that cannot be served as sent; tag is as much of the tag as
// could be read ("" when none), so the error reply can still carry it.
class BadRequest : public std::runtime_error {
 public:
  BadRequest(std::string tag, const std::string& message)
      : std::runtime_error(message), tag_(std::move(tag)) {}
  const std::string& tag() const { return tag_; }

 private:
  std::string tag_;
};

Request parse_request(std::string_view datagram);

// JSON text of a value; bytes that are not UTF-8 become U+FFFD instead of
// failing, since error messages may quote a client's bytes.
std::string json_text(const nlohmann::ordered_json& value);

// What the server sends for one request, before any fault is applied.
struct Answer {
  enum class Kind { rows, error, subscribed };
  Kind kind = Kind::rows;
  std::string tag;  // the request's, carried by every datagram
  std::vector<std::string> datagrams;
};

std::string reply(const std::string& tag, std::string_view type);
Answer error_answer(const std::string& tag, const std::string& message);
Answer subscribe_answer(const std::string& tag);

// Builds "begin", the rows, "end". Rows arrive as their members already
// serialised (`"a":1,"b":"x"`, no braces), so large peer sets are framed
// without a JSON tree per row.
class RowsBuilder {
 public:
  explicit RowsBuilder(std::string tag);
  void reserve(std::size_t rows) { answer_.datagrams.reserve(rows + 2); }
  void add_members(std::string_view members);
  void add(const nlohmann::ordered_json& row);
  Answer finish();

 private:
  std::string row_prefix_;  // {"_tag":"T","_type":"row"
  std::string end_;
  Answer answer_;
};

// The longest "_tag"/"_type" framing a row gets, for checking in advance
// that a row fits in a datagram under any tag.
std::size_t row_frame_overhead();

}  // namespace edge_sim

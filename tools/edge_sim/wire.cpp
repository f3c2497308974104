/*
 * Parses request datagrams of the form "<type> <tag>[:1:<key>] <command> [args]" into Request. It
 * also writes every reply as JSON text that begins with "_tag" and "_type". RowsBuilder collects a
 * "begin" datagram, one datagram per row and an "end" datagram into an Answer. row_frame_overhead
 * lets callers check in advance that a row fits into kMaxReply.
 */
#include "wire.h"

#include <cctype>

#include "netcat.h"

namespace edge_sim {
namespace {

// An empty string is not a number.
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return !s.empty();
}

// Tags are 0..999 in decimal; anything else is not a tag this edge issues
// replies for.
bool is_tag(std::string_view s) { return all_digits(s) && s.size() <= 3; }

std::string frame_start(const std::string& tag, std::string_view type) {
  // The tag is digits or empty (checked by parse_request), so it needs no
  // escaping.
  std::string out = "{\"_tag\":\"";
  out += tag;
  out += "\",\"_type\":\"";
  out += type;
  out += '"';
  return out;
}

}  // namespace

Request parse_request(std::string_view datagram) {
  // For example, "r 12:1:pw edges" yields type "r", tag "12", key "pw" and command "edges".
  const size_t first = datagram.find(' ');
  if (first == std::string_view::npos) {
    throw BadRequest("", "malformed request: expected '<type> <tag> <command>'");
  }
  const std::string_view type = datagram.substr(0, first);
  const size_t second = datagram.find(' ', first + 1);
  // This is the text between the first and second space, or up to the end when there is no second
  // space. A doubled space leaves it empty, which fails the tag check.
  const std::string_view options =
      datagram.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                  : second - first - 1);
  const size_t colon = options.find(':');
  const std::string_view tag_text = options.substr(0, colon);
  if (!is_tag(tag_text)) {
    throw BadRequest("", "malformed request: the tag must be a number from 0 to 999");
  }

  Request req;
  req.tag = std::string(tag_text);
  if (colon != std::string_view::npos) {
    const std::string_view rest = options.substr(colon + 1);
    // The key may be empty: "12:1:" gives an empty key.
    if (rest.substr(0, 2) != "1:") {
      throw BadRequest(req.tag, "malformed request: options must be '<tag>' or '<tag>:1:<key>'");
    }
    req.key = std::string(rest.substr(2));
  }
  // The type is checked after the tag, so this error still carries the client's tag.
  if (type.size() != 1 || (type[0] != 'r' && type[0] != 'w' && type[0] != 's')) {
    throw BadRequest(req.tag, "malformed request: the type must be r, w or s");
  }
  req.type = type[0];

  std::string_view cmdline =
      second == std::string_view::npos ? std::string_view() : datagram.substr(second + 1);
  while (!cmdline.empty() && cmdline.front() == ' ') cmdline.remove_prefix(1);
  while (!cmdline.empty() && cmdline.back() == ' ') cmdline.remove_suffix(1);
  // "r 5" with nothing after the tag ends here.
  if (cmdline.empty()) throw BadRequest(req.tag, "malformed request: no command");
  const size_t blank = cmdline.find(' ');
  req.command = std::string(cmdline.substr(0, blank));
  if (blank != std::string_view::npos) {
    // Trailing spaces were already trimmed, so only leading ones remain to remove.
    std::string_view args = cmdline.substr(blank + 1);
    while (!args.empty() && args.front() == ' ') args.remove_prefix(1);
    req.args = std::string(args);
  }
  return req;
}

std::string json_text(const nlohmann::ordered_json& value) {
  return netcat::compact_json(value);
}

std::string reply(const std::string& tag, std::string_view type) {
  return frame_start(tag, type) + '}';
}

Answer error_answer(const std::string& tag, const std::string& message) {
  std::string d = frame_start(tag, "error");
  d += ",\"error\":";
  // json_text quotes and escapes the message as a JSON string.
  d += json_text(message);
  d += '}';
  return Answer{Answer::Kind::error, tag, {std::move(d)}};
}

Answer subscribe_answer(const std::string& tag) {
  return Answer{Answer::Kind::subscribed, tag, {reply(tag, "subscribe")}};
}

RowsBuilder::RowsBuilder(std::string tag)
    : row_prefix_(frame_start(tag, "row")), end_(reply(tag, "end")) {
  answer_.tag = tag;
  answer_.datagrams.push_back(reply(tag, "begin"));
}

void RowsBuilder::add_members(std::string_view members) {
  std::string d;
  // The extra 2 bytes are the ',' and the closing '}'.
  d.reserve(row_prefix_.size() + members.size() + 2);
  d += row_prefix_;
  if (!members.empty()) {
    d += ',';
    d += members;
  }
  d += '}';
  answer_.datagrams.push_back(std::move(d));
}

void RowsBuilder::add(const nlohmann::ordered_json& row) {
  const std::string text = json_text(row);  // "{...}"
  add_members(std::string_view(text).substr(1, text.size() - 2));
}

Answer RowsBuilder::finish() {
  answer_.datagrams.push_back(std::move(end_));
  // The answer is moved out, so finish is meant to be called once per builder.
  return std::move(answer_);
}

// The "999" frame is 28 bytes, so the overhead is 29, and each row datagram is its members plus 29
// bytes.
std::size_t row_frame_overhead() { return reply("999", "row").size() + 1; }  // + the ','

}  // namespace edge_sim

/*
 * Builds scripted edge behaviours that answer a request with hostile or out-of-place replies. Each
 * is a lambda that captures its text and returns the datagrams to send under the request's tag.
 * steering_in walks a string as UTF-8 and describes the first code point that could steer a
 * terminal or text view, or the first byte that breaks the encoding.
 */
#include "hostile_edges.h"

#include <cstdio>

namespace testing_support::hostile {

Script error_reply(std::string text) {
  return [text](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "error", {{"error", text}}))};
  };
}

Script error_in_answer(std::string text) {
  return [text](const Request& r) {
    // The error arrives in the middle of an answer, after one row and before end, rather than in
    // place of it.
    return std::vector<Action>{send(reply(r.tag, "begin")), send(reply(r.tag, "row", {{"n", 1}})),
                               send(reply(r.tag, "error", {{"error", text}})),
                               send(reply(r.tag, "end"))};
  };
}

Script type_after_begin(std::string type) {
  return [type](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "begin")), send(reply(r.tag, type))};
  };
}

Script event_of_type(std::string type) {
  return [type](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "subscribe")), send(reply(r.tag, type, {{"n", 1}}))};
  };
}

// Forwards to answering, so these rows go out exactly as an honest edge would send them.
Script rows(std::vector<nlohmann::json> rows) { return answering(rows); }

Script datagram(std::string bytes) {
  return [bytes](const Request&) { return std::vector<Action>{send(bytes)}; };
}

namespace {

std::string at(const char* what, unsigned long cp, std::size_t offset) {
  char text[80];
  // Code points print with at least four hex digits, e.g. "the separator U+2028 at byte 12".
  std::snprintf(text, sizeof text, "%s U+%04lX at byte %zu", what, cp, offset);
  return text;
}

std::string not_utf8(unsigned char byte, std::size_t offset) {
  char text[80];
  std::snprintf(text, sizeof text, "the byte 0x%02X, not UTF-8, at byte %zu", byte, offset);
  return text;
}

}  // namespace

std::string steering_in(std::string_view text, bool line_feeds_allowed) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = p[i];
    // The lead byte gives the length: below 0x80 one byte, 0xC2 to 0xDF two, 0xE0 to 0xEF three,
    // 0xF0 to 0xF4 four; 0x80 to 0xC1 and 0xF5 upward give 0 and are reported as not UTF-8.
    std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                                 : c >= 0xF0 && c < 0xF5   ? 4 : 0;
    if (len == 0 || i + len > text.size()) return not_utf8(c, i);
    // The lead byte keeps its low 7 - len bits and each continuation byte adds six more; for
    // example E2 80 AE keeps 0x02, then 0x80, then gives U+202E.
    unsigned long cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return not_utf8(c, i);
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp == '\n' && line_feeds_allowed) {
      // a line's end
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      // Catches the C0 controls, carriage return and tab included, plus DEL and the C1 range with
      // its one-byte CSI U+009B; the line feed is caught only when line feeds are not allowed.
      return at("the control character", cp, i);
    } else if (cp == 0x2028 || cp == 0x2029) {
      return at("the separator", cp, i);
    } else if (cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
               (cp >= 0x2066 && cp <= 0x2069)) {
      // Covers the Arabic letter mark, the left-to-right and right-to-left marks, the embeddings
      // and overrides U+202A to U+202E, and the isolates U+2066 to U+2069.
      return at("the bidirectional control", cp, i);
    }
    i += len;
  }
  // Empty means every code point passed, which includes an empty text.
  return "";
}

}  // namespace testing_support::hostile

#include "prometheus.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "netcat/row.h"

namespace netcat::prometheus {
namespace {

// A family's HELP and TYPE lines. The help texts hold no backslash or line
// feed, the two characters a HELP line would have to escape.
void append_header(std::string& out, std::string_view name, std::string_view help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += " gauge\n";
}

// A sample value as the shortest text that reads back as the same double.
// Whole numbers of up to 17 digits, times above all, are written in full
// ("1700000000", not "1.7e+09"); others in whichever form is shorter
// ("1.5", "1e+300"). Prometheus reads every form.
void append_value(std::string& out, double value) {
  char buf[400];
  const bool whole = value == std::trunc(value) && std::fabs(value) < 1e17;
  const auto res = whole ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
}

// True when text goes into a label as it is: printable ASCII without a
// backslash or a double quote (the common case, which then costs no copy).
bool plain(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '\\' || c == '"') return false;
  }
  return true;
}

namespace dom = simdjson::dom;

// Appends name="value" for a row's member: its text as one_line() makes it
// safe, or value_text() of a member that is no text; empty when the row
// lacks it.
void append_label(std::string& out, const char* name, const dom::object& row) {
  if (!out.empty()) out += ',';
  out += name;
  out += "=\"";
  dom::element value;
  if (find_member(row, name, value)) {
    if (value.type() != dom::element_type::STRING) {
      append_escaped(out, value_text(value));
    } else if (const std::string_view text = value.get_string().value_unsafe(); plain(text)) {
      out += text;
    } else {
      append_escaped(out, one_line(text));
    }
  }
  out += '"';
}

// The member's value when it is a JSON number (true and false are not).
// The decoder refuses what a double cannot hold, so the value is finite.
bool number_of(const dom::object& row, const char* name, double& out) {
  dom::element value;
  if (!find_member(row, name, value)) return false;
  switch (value.type()) {
    case dom::element_type::INT64:
      out = static_cast<double>(value.get_int64().value_unsafe());
      return true;
    case dom::element_type::UINT64:
      out = static_cast<double>(value.get_uint64().value_unsafe());
      return true;
    case dom::element_type::DOUBLE:
      out = value.get_double().value_unsafe();
      return std::isfinite(out);
    default:
      return false;
  }
}

}  // namespace

std::string escape_label_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

// ---- Family ---------------------------------------------------------------

Exposition::Family::Series& Exposition::Family::find_or_add(std::string labels, double initial,
                                                            bool& added) {
  const auto it = index_.find(labels);
  added = it == index_.end();
  if (!added) return *it->second;
  series_.push_back(Series{std::move(labels), initial});
  Series& s = series_.back();
  index_.emplace(s.labels, &s);
  return s;
}

void Exposition::Family::keep_max(std::string labels, double value) {
  bool added = false;
  Series& s = find_or_add(std::move(labels), value, added);
  if (!added && value > s.value) s.value = value;
}

void Exposition::Family::count(std::string labels) {
  bool added = false;
  Series& s = find_or_add(std::move(labels), 0, added);
  s.value += 1;
}

void Exposition::Family::clear() {
  index_.clear();
  series_.clear();
}

void Exposition::Family::write(std::string& out, std::string_view name) const {
  for (const Series& s : series_) {
    out += name;
    if (!s.labels.empty()) {
      out += '{';
      out += s.labels;
      out += '}';
    }
    out += ' ';
    append_value(out, s.value);
    out += '\n';
  }
}

// ---- Exposition -----------------------------------------------------------

void Exposition::add_peer(const dom::object& row) {
  std::string mode;
  append_label(mode, "mode", row);
  peers_by_mode_.count(mode);
  double last_seen = 0;
  if (!number_of(row, "last_seen", last_seen)) return;
  std::string labels;
  labels.reserve(160);
  append_label(labels, "desc", row);
  append_label(labels, "macaddr", row);
  append_label(labels, "ip4addr", row);
  append_label(labels, "sockaddr", row);
  labels += ',';
  labels += mode;
  peer_last_seen_.keep_max(std::move(labels), last_seen);
}

void Exposition::add_supernode(const dom::object& row) {
  ++supernodes_;
  double last_seen = 0;
  double current = 0;
  const bool seen = number_of(row, "last_seen", last_seen);
  const bool has_current = number_of(row, "current", current);
  if (!seen && !has_current) return;
  std::string labels;
  append_label(labels, "macaddr", row);
  append_label(labels, "sockaddr", row);
  if (seen) supernode_last_seen_.keep_max(labels, last_seen);
  if (has_current) supernode_current_.keep_max(std::move(labels), current);
}

void Exposition::clear_peers() {
  peers_by_mode_.clear();
  peer_last_seen_.clear();
}

void Exposition::clear_supernodes() {
  supernodes_ = 0;
  supernode_last_seen_.clear();
  supernode_current_.clear();
}

std::string Exposition::down() {
  std::string out;
  append_header(out, "tolvexa_edge_up",
                "Whether the edge answered both \"edges\" and \"supernodes\" whole (1) or not (0).");
  out += "tolvexa_edge_up 0\n";
  return out;
}

std::string Exposition::text() const {
  std::string out;
  append_header(out, "tolvexa_edge_up",
                "Whether the edge answered both \"edges\" and \"supernodes\" whole (1) or not (0).");
  out += "tolvexa_edge_up 1\n";
  append_header(out, "tolvexa_peers", "Peers the edge knows, by communication mode.");
  peers_by_mode_.write(out, "tolvexa_peers");
  append_header(out, "tolvexa_peer_last_seen_timestamp_seconds",
                "When the edge last heard from the peer, in seconds since the epoch.");
  peer_last_seen_.write(out, "tolvexa_peer_last_seen_timestamp_seconds");
  append_header(out, "tolvexa_supernodes", "Supernodes the edge knows.");
  out += "tolvexa_supernodes ";
  append_value(out, static_cast<double>(supernodes_));
  out += '\n';
  append_header(out, "tolvexa_supernode_last_seen_timestamp_seconds",
                "When the edge last heard from the supernode, in seconds since the epoch.");
  supernode_last_seen_.write(out, "tolvexa_supernode_last_seen_timestamp_seconds");
  append_header(out, "tolvexa_supernode_current",
                "Whether the edge uses this supernode now (1) or not (0).");
  supernode_current_.write(out, "tolvexa_supernode_current");
  return out;
}

// ---- scrape ---------------------------------------------------------------

namespace {

// Hands each row of the answer to cmd to add as it arrives; a read asked
// again after a loss starts with clear.
void read_rows(JsonUDP& client, const char* cmd, const RowVisitor& add,
               const std::function<void()>& clear) {
  if (client.read(cmd, add, clear).subscribed) {
    throw ProtocolError(std::string("the edge answered \"") + cmd +
                        "\" with a subscription instead of rows");
  }
}

}  // namespace

Scrape scrape(JsonUDP& client) {
  try {
    Exposition e;
    read_rows(
        client, "edges", [&](const dom::object& row) { e.add_peer(row); }, [&] { e.clear_peers(); });
    read_rows(
        client, "supernodes", [&](const dom::object& row) { e.add_supernode(row); },
        [&] { e.clear_supernodes(); });
    return Scrape{e.text(), std::nullopt};
  } catch (const std::exception& e) {
    // Whatever went wrong, the edge's figures are not to be trusted: the
    // text says so instead of being left out.
    return Scrape{Exposition::down(), std::string(e.what())};
  }
}

}  // namespace netcat::prometheus

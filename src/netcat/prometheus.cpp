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

// A text as a label value: made safe by one_line(), then escaped.
void append_text_value(std::string& out, std::string_view text) {
  if (plain(text)) {
    out += text;
  } else {
    append_escaped(out, one_line(text));
  }
}

// name="TEXT" for a text the user gives (the edge's name).
std::string text_label(const char* name, std::string_view text) {
  std::string out = name;
  out += "=\"";
  append_text_value(out, text);
  out += '"';
  return out;
}

namespace dom = simdjson::dom;

// Appends ,name="value" for a row's member: its text as one_line() makes it
// safe, or value_text() of a member that is no text; empty when the row
// lacks it.
void append_label(std::string& out, const char* name, const dom::object& row) {
  out += ',';
  out += name;
  out += "=\"";
  dom::element value;
  if (find_member(row, name, value)) {
    if (value.type() != dom::element_type::STRING) {
      append_escaped(out, value_text(value));
    } else {
      append_text_value(out, value.get_string().value_unsafe());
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

// One sample: name{edge,labels,more} value. edge is a label or empty;
// labels and more are empty or label lists that begin with a comma. Without
// any label the braces are left out.
void append_sample(std::string& out, std::string_view name, std::string_view edge,
                   std::string_view labels, std::string_view more, double value) {
  out += name;
  if (!edge.empty() || !labels.empty() || !more.empty()) {
    out += '{';
    std::size_t at = out.size();
    out += edge;
    out += labels;
    out += more;
    if (edge.empty()) out.erase(at, 1);  // the first list's comma
    out += '}';
  }
  out += ' ';
  append_value(out, value);
  out += '\n';
}

constexpr char kUpHelp[] =
    "Whether the edge answered both \"edges\" and \"supernodes\" whole (1) or not (0).";

std::string edge_label(const std::optional<std::string>& edge_name) {
  return edge_name ? text_label("edge", *edge_name) : std::string();
}

}  // namespace

std::string escape_label_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

// ---- Counts, Figure, Nodes --------------------------------------------------

void Exposition::Counts::add(std::string labels) {
  const auto it = index_.find(labels);
  if (it != index_.end()) {
    ++it->second->count;
    return;
  }
  series_.push_back(Series{std::move(labels), 1});
  index_.emplace(series_.back().labels, &series_.back());
}

void Exposition::Counts::seed(std::string labels) {
  if (index_.count(labels)) return;
  series_.push_back(Series{std::move(labels), 0});
  index_.emplace(series_.back().labels, &series_.back());
}

void Exposition::Counts::clear() {
  index_.clear();
  series_.clear();
}

bool Exposition::Figure::below(bool has, double v) const { return has && (!known || v > value); }

void Exposition::Figure::keep_max(bool has, double v) {
  if (!below(has, v)) return;
  known = true;
  value = v;
}

Exposition::Node& Exposition::Nodes::find_or_add(std::string macaddr, bool& added) {
  const auto it = index_.find(macaddr);
  added = it == index_.end();
  if (!added) return *it->second;
  nodes_.emplace_back();
  Node& n = nodes_.back();
  n.macaddr = std::move(macaddr);
  index_.emplace(n.macaddr, &n);
  return n;
}

void Exposition::Nodes::clear() {
  index_.clear();
  nodes_.clear();
}

// ---- Exposition -----------------------------------------------------------

namespace {

// The peers of every edge are counted in these two modes, 0 when there is
// none, so that an alert on a count of 0 has a sample to fire on.
constexpr const char* kModes[] = {",mode=\"p2p\"", ",mode=\"pSp\""};

}  // namespace

Exposition::Exposition(const std::optional<std::string>& edge_name) : edge_(edge_label(edge_name)) {
  clear_peers();
}

void Exposition::add_peer(const dom::object& row) {
  std::string mode;
  append_label(mode, "mode", row);
  std::string macaddr;
  append_label(macaddr, "macaddr", row);
  double time = 0;
  const bool seen = number_of(row, "last_seen", time);
  bool added = false;
  Node& node = peers_.find_or_add(std::move(macaddr), added);
  // The info of a node is that of its latest row; of equals, the first.
  if (added || node.last_seen.below(seen, time)) {
    node.info.clear();
    append_label(node.info, "desc", row);
    append_label(node.info, "ip4addr", row);
    append_label(node.info, "sockaddr", row);
    node.info += mode;
  }
  node.last_seen.keep_max(seen, time);
  peers_by_mode_.add(std::move(mode));
}

void Exposition::add_supernode(const dom::object& row) {
  ++supernode_rows_;
  std::string macaddr;
  append_label(macaddr, "macaddr", row);
  double time = 0;
  const bool seen = number_of(row, "last_seen", time);
  bool added = false;
  Node& node = supernodes_.find_or_add(std::move(macaddr), added);
  if (added || node.last_seen.below(seen, time)) {
    node.info.clear();
    append_label(node.info, "sockaddr", row);
    append_label(node.info, "version", row);
  }
  node.last_seen.keep_max(seen, time);
  double uptime = 0;
  const bool has_uptime = number_of(row, "uptime", uptime);
  node.uptime.keep_max(has_uptime, uptime);
  // 1 or 0 as the help says, whatever number the edge means as true or
  // false (1e308 is in use too).
  double current = 0;
  const bool has_current = number_of(row, "current", current);
  node.current.keep_max(has_current, current != 0 ? 1 : 0);
}

void Exposition::clear_peers() {
  peers_by_mode_.clear();
  for (const char* mode : kModes) peers_by_mode_.seed(mode);
  peers_.clear();
}

void Exposition::clear_supernodes() {
  supernode_rows_ = 0;
  supernodes_.clear();
}

std::string Exposition::down(const std::optional<std::string>& edge_name) {
  std::string out;
  append_header(out, "tolvexa_edge_up", kUpHelp);
  append_sample(out, "tolvexa_edge_up", edge_label(edge_name), "", "", 0);
  return out;
}

std::string Exposition::text() const {
  std::string out;
  // Two lines of about 100 bytes for each peer, and the edge's label on each.
  out.reserve(1024 + (peers_.all().size() + supernodes_.all().size()) * (240 + 2 * edge_.size()));
  append_header(out, "tolvexa_edge_up", kUpHelp);
  append_sample(out, "tolvexa_edge_up", edge_, "", "", 1);

  append_header(out, "tolvexa_peers", "Peers the edge knows, by communication mode.");
  peers_by_mode_.each([&](const std::string& labels, double count) {
    append_sample(out, "tolvexa_peers", edge_, labels, "", count);
  });
  append_header(out, "tolvexa_peer_last_seen_timestamp_seconds",
                "When the edge last heard from the peer, in seconds since the epoch.");
  for (const Node& n : peers_.all()) {
    if (n.last_seen.known) {
      append_sample(out, "tolvexa_peer_last_seen_timestamp_seconds", edge_, n.macaddr, "",
                    n.last_seen.value);
    }
  }
  append_header(out, "tolvexa_peer_info",
                "The peer's name and addresses, always 1; join on macaddr for them.");
  for (const Node& n : peers_.all()) {
    append_sample(out, "tolvexa_peer_info", edge_, n.macaddr, n.info, 1);
  }

  append_header(out, "tolvexa_supernodes", "Supernodes the edge knows.");
  append_sample(out, "tolvexa_supernodes", edge_, "", "", static_cast<double>(supernode_rows_));
  append_header(out, "tolvexa_supernode_info",
                "The supernode's address and version, always 1; join on macaddr for them.");
  for (const Node& n : supernodes_.all()) {
    append_sample(out, "tolvexa_supernode_info", edge_, n.macaddr, n.info, 1);
  }
  const auto figures = [&](const char* name, const char* help, Figure Node::*figure) {
    append_header(out, name, help);
    for (const Node& n : supernodes_.all()) {
      const Figure& f = n.*figure;
      if (f.known) append_sample(out, name, edge_, n.macaddr, "", f.value);
    }
  };
  figures("tolvexa_supernode_uptime_seconds", "How long the supernode has been up, in seconds.",
          &Node::uptime);
  figures("tolvexa_supernode_last_seen_timestamp_seconds",
          "When the edge last heard from the supernode, in seconds since the epoch.",
          &Node::last_seen);
  figures("tolvexa_supernode_current", "Whether the edge uses this supernode now (1) or not (0).",
          &Node::current);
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

Scrape scrape(JsonUDP& client, const std::optional<std::string>& edge_name) {
  try {
    Exposition e(edge_name);
    read_rows(
        client, "edges", [&](const dom::object& row) { e.add_peer(row); }, [&] { e.clear_peers(); });
    read_rows(
        client, "supernodes", [&](const dom::object& row) { e.add_supernode(row); },
        [&] { e.clear_supernodes(); });
    return Scrape{e.text(), nullptr};
  } catch (...) {
    // Whatever went wrong, the edge's figures are not to be trusted: the
    // text says so instead of being left out.
    return Scrape{Exposition::down(edge_name), std::current_exception()};
  }
}

}  // namespace netcat::prometheus

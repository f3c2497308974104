// Internal: the edge's view as Prometheus metrics, in the text exposition
// format version 0.0.4 (what node_exporter's textfile collector reads).
//
// Every label value is something the edge (or the user, for the edge's
// name) sent, so it goes through one_line() (no control, separator or
// bidirectional character reaches a dashboard or a terminal) and then the
// format's own escaping.
//
// Peers and supernodes follow the info-metric pattern: their figures are
// keyed by macaddr alone, so a peer whose socket address or mode changes
// keeps its series, and the texts that may change sit in one *_info series
// of value 1, joined in a query where names are wanted. Rows that share a
// MAC address make one series of each family: each figure the largest its
// rows give (for times the latest), the info of the latest row. The counts
// still count every row.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "netcat/client.h"

namespace netcat::prometheus {

// The text's media type, for whoever serves it.
inline constexpr char kContentType[] = "text/plain; version=0.0.4; charset=utf-8";

// A label value as the format writes it between double quotes: backslash,
// double quote and line feed escaped ("\\", "\"", "\n"), nothing else
// touched.
std::string escape_label_value(std::string_view text);

// Gathers the rows of the edge's "edges" and "supernodes" answers and
// writes them as metric families.
class Exposition {
 public:
  // With an edge name, every sample carries edge="NAME" first, so that the
  // files of several edges on one machine never give the same series.
  explicit Exposition(const std::optional<std::string>& edge_name = std::nullopt);
  // A copy's indexes would view the labels of the original; a move keeps
  // every series where it is.
  Exposition(const Exposition&) = delete;
  Exposition& operator=(const Exposition&) = delete;
  Exposition(Exposition&&) = default;
  Exposition& operator=(Exposition&&) = default;

  // One row of "edges", as a RowVisitor receives it. A member the row
  // lacks gives an empty label; a "last_seen" that is no JSON number gives
  // the peer no time, though it still counts and has its info.
  void add_peer(const simdjson::dom::object& row);
  // One row of "supernodes", likewise ("uptime" and "current" too are
  // left out when they are no number; "current" is written 1 for any
  // number but 0, else 0).
  void add_supernode(const simdjson::dom::object& row);
  // Forget the rows of one answer, for a read that is asked again.
  void clear_peers();
  void clear_supernodes();

  // The families of an edge that answered both requests whole.
  std::string text() const;
  // What is written for an edge that did not: tolvexa_edge_up 0 alone, so
  // no stale figures linger beside it.
  static std::string down(const std::optional<std::string>& edge_name = std::nullopt);

 private:
  // Peers by mode: their label list (,mode="...") in order of first
  // appearance, each with its count.
  class Counts {
   public:
    void add(std::string labels);
    // A series that is written even when no row adds to it.
    void seed(std::string labels);
    template <typename Write>
    void each(Write write) const {
      for (const auto& s : series_) write(s.labels, static_cast<double>(s.count));
    }
    void clear();

   private:
    struct Series {
      std::string labels;
      std::size_t count;
    };
    std::deque<Series> series_;
    std::unordered_map<std::string_view, Series*> index_;
  };

  // A figure of one MAC address, when any of its rows gave a number.
  struct Figure {
    bool known = false;
    double value = 0;
    // Whether v, when has, is larger than what is known (anything is
    // larger than nothing).
    bool below(bool has, double v) const;
    void keep_max(bool has, double v);
  };

  // What is known of one MAC address, in order of first appearance.
  struct Node {
    // Label lists as written, each label after a comma: ,macaddr="..."
    std::string macaddr;
    std::string info;  // the other labels of its info series
    Figure last_seen;
    Figure uptime;        // supernodes only
    Figure current;       // supernodes only
  };

  // The nodes of one answer, found by their macaddr label.
  class Nodes {
   public:
    // The node of macaddr; added tells whether it is new.
    Node& find_or_add(std::string macaddr, bool& added);
    const std::deque<Node>& all() const { return nodes_; }
    void clear();

   private:
    // A deque keeps each node where it is, so the index's keys can view
    // the label each holds.
    std::deque<Node> nodes_;
    std::unordered_map<std::string_view, Node*> index_;
  };

  std::string edge_;  // edge="NAME", or empty without a name
  std::size_t supernode_rows_ = 0;
  Counts peers_by_mode_;
  Nodes peers_;
  Nodes supernodes_;
};

// What one look at the edge gives: the text to write, and the failure
// when the edge did not answer both requests whole (the text then says
// tolvexa_edge_up 0 and nothing else). The tool words the failure.
struct Scrape {
  std::string text;
  std::exception_ptr failure;
};

// Reads "edges" and then "supernodes" with client; edge_name as for
// Exposition.
Scrape scrape(JsonUDP& client, const std::optional<std::string>& edge_name = std::nullopt);

}  // namespace netcat::prometheus

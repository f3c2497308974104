// Internal: the edge's view as Prometheus metrics, in the text exposition
// format version 0.0.4 (what node_exporter's textfile collector reads).
//
// Every label value is something the edge sent, so it goes through
// one_line() (no control, separator or bidirectional character reaches a
// dashboard or a terminal) and then the format's own escaping. Series are
// keyed by their written labels: two rows whose labels come out the same
// make one series, since node_exporter refuses a file with a duplicate.
#pragma once

#include <cstddef>
#include <deque>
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
  // One row of "edges", as a RowVisitor receives it. A member the row
  // lacks gives an empty label; a "last_seen" that is no JSON number leaves
  // the peer's time series out, though the peer still counts.
  void add_peer(const simdjson::dom::object& row);
  // One row of "supernodes", likewise.
  void add_supernode(const simdjson::dom::object& row);
  // Forget the rows of one answer, for a read that is asked again.
  void clear_peers();
  void clear_supernodes();

  // The families of an edge that answered both requests whole.
  std::string text() const;
  // What is written for an edge that did not: tolvexa_edge_up 0 alone, so
  // no stale figures linger beside it.
  static std::string down();

 private:
  // Series of one family: their label text in order of first appearance,
  // each with its value (the largest met, for timestamps the latest).
  class Family {
   public:
    // Keeps value for labels unless a larger one is already there.
    void keep_max(std::string labels, double value);
    // Adds one to the count of labels.
    void count(std::string labels);
    void write(std::string& out, std::string_view name) const;
    void clear();

   private:
    struct Series {
      std::string labels;  // name="value",... without the braces
      double value;
    };
    Series& find_or_add(std::string labels, double initial, bool& added);

    // A deque keeps each series where it is, so the index's keys can view
    // the labels it holds.
    std::deque<Series> series_;
    std::unordered_map<std::string_view, Series*> index_;
  };

  std::size_t supernodes_ = 0;
  Family peers_by_mode_;
  Family peer_last_seen_;
  Family supernode_last_seen_;
  Family supernode_current_;
};

// What one look at the edge gives: the text to write, and the failure's
// message when the edge did not answer both requests whole (the text then
// says tolvexa_edge_up 0 and nothing else).
struct Scrape {
  std::string text;
  std::optional<std::string> failure;
};

// Reads "edges" and then "supernodes" with client.
Scrape scrape(JsonUDP& client);

}  // namespace netcat::prometheus

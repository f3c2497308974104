// Internal to the command-line tool: the text table of str_table, built a row at a time, so that the
// front end makes a table's cells while the answer arrives and keeps only
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "text_output.h"

namespace netcat {

class TableBuilder {
 public:
  TableBuilder(std::vector<std::string> columns, std::optional<std::string> orderby);
  void add(const simdjson::dom::object& row);
  // The table's text. With a sink, its full blocks go there as they are
  // made, through one reused block, and the text returned is the rest.
  Text finish(const BlockSink& sink = nullptr) const;

  // A sort key of --orderby (see str_table.cpp).
  struct SortKey {
    enum class Rank { null, number, text, array, object } rank = Rank::number;
    enum class Number { integer, unsigned_integer, fraction } number = Number::integer;
    std::int64_t integer = 0;
    std::uint64_t unsigned_integer = 0;
    double fraction = 0;
    std::string text;  // a text; an array or object by its cell text
    // A text of ip4addr or sockaddr that is an address, by value.
    std::optional<std::uint64_t> address;
  };

 private:
  // One cell's text, made once for both the widths and the lines; it
  // follows the row's earlier cells in text_. Small, because a table keeps
  // one per cell until its end.
  struct Cell {
    std::uint32_t size = 0;        // in bytes
    std::uint32_t width : 31;      // in terminal columns
    std::uint32_t right : 1;       // numbers are right-aligned
    Cell() : width(0), right(0) {}
  };

  std::vector<std::string> columns_;
  std::optional<std::string> orderby_;
  // The address rule of the orderby member (ip4addr, sockaddr), if any.
  std::optional<std::uint64_t> (*address_key_)(std::string_view) = nullptr;
  std::vector<std::string> wanted_;  // the columns, then orderby
  std::vector<std::optional<simdjson::dom::element>> found_;
  std::size_t rows_ = 0;
  std::vector<std::size_t> widths_;  // over the rows so far
  // Every cell's text, back to back: the full blocks, then the block being
  // written; a row's cells stay in one block.
  Text text_blocks_;
  std::string text_;
  // Where each row's cells begin: the block's number, the offset in it.
  // These grow by the row for the whole answer: deques, which add memory
  // piece by piece where a vector would move all it holds to fresh memory
  // twice its size.
  std::deque<std::pair<std::uint32_t, std::uint32_t>> starts_;
  std::deque<Cell> cells_;          // a row's cells after another's
  std::deque<SortKey> keys_;        // a row's sort key, with orderby
};

}  // namespace netcat

// Internal: the front end's JSON output form (see json_write.cpp), written
// from views, so that rows can be written one by one while an answer
// arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "json_view.h"

namespace netcat {

// Appends values to a text in the output form.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}
  // Writes v as if it stood at the given nesting level (its closing
  // bracket indented by four blanks per level).
  void value(const JsonView& v, int level);

 private:
  std::string& out_;
  // What each nesting level needs, kept from one value to the next so that
  // writing a row allocates nothing and sorts its names only when they
  // change. A deque, because a deeper level is added while a shallower one
  // is in use.
  struct Level {
    std::vector<JsonView::Member> members;
    std::vector<JsonView> elements;
    MemberOrder order;
    // What goes before each member's value: the separator, the line break
    // and indent, the name and ": ", made once for the names of `order`.
    std::vector<std::string> heads;
    std::uint64_t heads_generation = ~std::uint64_t{0};
  };
  std::deque<Level> levels_;
};

// A row list as a JSON array, a row at a time.
class JsonRowsWriter {
 public:
  JsonRowsWriter() = default;
  JsonRowsWriter(const JsonRowsWriter&) = delete;  // its writer refers to its text
  JsonRowsWriter& operator=(const JsonRowsWriter&) = delete;

  void add(const JsonView& row);
  // The array's text; the writer starts again empty.
  std::string finish();

 private:
  std::string out_;
  std::size_t rows_ = 0;
  JsonWriter writer_{out_};
};

}  // namespace netcat

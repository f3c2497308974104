// Internal to the command-line tool: its JSON output form (see
// json_write.cpp), written from decoded values, so that rows are written
// one by one while an answer arrives.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "text_output.h"

namespace netcat {

// Appends values to a text in the output form.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}
  // Writes v as if it stood at the given nesting level (its closing
  // bracket indented by four blanks per level).
  void value(simdjson::dom::element v, int level);
  // Writes a row: its object without the reply members.
  void row(const simdjson::dom::object& row, int level);

 private:
  using Member = std::pair<std::string_view, simdjson::dom::element>;
  // What an object at one nesting level is written with. The rows of an
  // answer, and the objects at one place in them, mostly carry the same
  // names in the same order: while they do, the order by name and the text
  // before each value are those of the object before, neither sorted nor
  // made again.
  struct Level {
    std::vector<Member> members;     // the object's, in its order
    std::vector<std::string> names;  // the last object's names, in its order
    std::vector<std::size_t> order;  // the members written: sorted, a name once
    std::vector<std::string> heads;  // before each: separator, line, indent, name
  };
  void object(const simdjson::dom::object& object, int level, bool row);
  // Makes the level's names, order and heads for its members.
  void learn_names(Level& here, int level);

  std::string& out_;
  // A deque, because a deeper level is added while a shallower one is in
  // use.
  std::deque<Level> levels_;
};

// A row list as a JSON array, a row at a time, in blocks of text.
class JsonRowsWriter {
 public:
  JsonRowsWriter() = default;
  // Full blocks go to sink as they are made, through one reused block.
  explicit JsonRowsWriter(BlockSink sink) : sink_(std::move(sink)) {}
  JsonRowsWriter(const JsonRowsWriter&) = delete;  // its writer refers to its text
  JsonRowsWriter& operator=(const JsonRowsWriter&) = delete;

  void add(const simdjson::dom::object& row);
  // The array's text (with a sink, what it has not been given); the
  // writer starts again empty.
  Text finish();

 private:
  BlockSink sink_;
  Text blocks_;
  std::string out_;  // the block being written
  std::size_t rows_ = 0;
  JsonWriter writer_{out_};
};

}  // namespace netcat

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
  void object(const simdjson::dom::object& object, int level, bool row);

  std::string& out_;
  // The members of each nesting level, kept from one value to the next so
  // that writing a row allocates nothing. A deque, because a deeper level
  // is added while a shallower one is in use.
  std::deque<std::vector<Member>> levels_;
};

// A row list as a JSON array, a row at a time.
class JsonRowsWriter {
 public:
  JsonRowsWriter() = default;
  JsonRowsWriter(const JsonRowsWriter&) = delete;  // its writer refers to its text
  JsonRowsWriter& operator=(const JsonRowsWriter&) = delete;

  void add(const simdjson::dom::object& row);
  // The array's text; the writer starts again empty.
  std::string finish();

 private:
  std::string out_;
  std::size_t rows_ = 0;
  JsonWriter writer_{out_};
};

}  // namespace netcat

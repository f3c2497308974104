// Text tables over arbitrary rows and an arbitrary sort member. The input is
// JSON: an object {"rows": [...], "columns": [...], "orderby": ...}, or just
// an array of rows shown with every member name found in them. Every line
// must come out, each as wide as the others on a terminal, ending in a
// blank.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "netcat.h"
#include "text_output.h"
#include "text_width.h"

using nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  json input = json::parse(data, data + size, nullptr, false);
  if (input.is_discarded()) return 0;
  const json* rows_json = &input;
  std::vector<std::string> columns;
  std::optional<std::string> orderby;
  if (input.is_object()) {
    auto r = input.find("rows");
    if (r == input.end()) return 0;
    rows_json = &*r;
    if (auto c = input.find("columns"); c != input.end() && c->is_array()) {
      for (const auto& name : *c) {
        if (name.is_string()) columns.push_back(name.get<std::string>());
      }
    }
    if (auto o = input.find("orderby"); o != input.end() && o->is_string()) {
      orderby = o->get<std::string>();
    }
  }
  if (!rows_json->is_array()) return 0;
  netcat::Rows rows;
  std::set<std::string> names;
  for (const auto& row : *rows_json) {
    if (!row.is_object()) continue;
    rows.push_back(row);
    for (const auto& item : row.items()) names.insert(item.key());
  }
  if (columns.empty()) columns.assign(names.begin(), names.end());
  if (columns.empty()) return 0;

  std::string table = netcat::str_table(rows, columns, orderby);
  size_t lines = 0;
  size_t width = std::string::npos;
  size_t start = 0;
  while (start < table.size()) {
    size_t nl = table.find('\n', start);
    if (nl == std::string::npos || nl == start || table[nl - 1] != ' ') std::abort();
    size_t w = netcat::utf8::display_width(std::string_view(table).substr(start, nl - start));
    if (width == std::string::npos) width = w;
    if (w != width) std::abort();
    ++lines;
    start = nl + 1;
  }
  if (lines != rows.size() + 1) std::abort();
  return 0;
}

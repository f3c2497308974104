// The command-line front end's output forms: aligned text tables of rows and
// indented JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "netcat/protocol.h"

namespace netcat {

std::string str_table(const Rows& rows, const std::vector<std::string>& columns,
                      const std::optional<std::string>& orderby);

// JSON text in the front end's output form: members sorted by name, four
// blanks of indent, ", " separators, ASCII only.
std::string json_dumps(const nlohmann::json& value);
// The same for a row list (as a JSON array), without copying the rows.
std::string json_dumps(const Rows& rows);

}  // namespace netcat

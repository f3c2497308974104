// The command line: one table of options drives both parsing and the usage
// text, so an option cannot be accepted without being documented.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

namespace edge_sim {

// Parses argv[1..]; throws UsageError naming the offending option.
Settings parse_command_line(const std::vector<std::string>& args);

// The one-line usage that goes before a usage error, and the text of
// --help: that line, then every option of the table with its description.
std::string usage_line();
std::string usage_text();

}  // namespace edge_sim

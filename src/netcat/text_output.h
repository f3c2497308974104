// The command-line front end's output forms: aligned text tables of rows and
// indented JSON.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netcat/protocol.h"

namespace netcat {

// Output text in pieces, written one after another. A large output (an
// answer of tens of thousands of rows) is made in blocks of about
// kTextBlock bytes: it grows block by block, never copied into ever larger
// memory, and each block's memory is touched once.
using Text = std::vector<std::string>;
constexpr std::size_t kTextBlock = 64 * 1024;

// Where a writer's full blocks go when they are not kept: written out at
// once, so that a large output passes through one reused block.
using BlockSink = std::function<void(const std::string& block)>;

// Called after a unit of text (a row) was appended to block: once the
// block holds kTextBlock bytes it joins blocks, and block starts again
// empty, with room for a block and a row past it.
void end_unit(std::string& block, Text& blocks);
// The same, but with a sink a full block goes there and block is reused.
void end_unit(std::string& block, Text& blocks, const BlockSink& sink);

// The pieces as one string.
std::string joined(const Text& pieces);

std::string str_table(const Rows& rows, const std::vector<std::string>& columns,
                      const std::optional<std::string>& orderby);

// JSON text in the front end's output form: members sorted by name, four
// blanks of indent, ", " separators, ASCII only.
std::string json_dumps(const nlohmann::json& value);
// The same for a row list (as a JSON array), without copying the rows.
std::string json_dumps(const Rows& rows);

}  // namespace netcat

// Reading the rows a RowVisitor receives: simdjson's decoded objects, valid
// during the visit. Include it only where rows are read; netcat.h leaves
// simdjson's large header out. What the decoder accepts is stated in
// netcat/reply.h.
#pragma once

#include <string>
#include <string_view>

#include <simdjson.h>

#include "netcat/protocol.h"

namespace netcat {

// "_tag" and "_type": the members of a reply object that belong to the
// protocol, not to the row; readers of a row skip them.
bool is_reply_member(std::string_view name);

// The last value of the member name, or nothing; never a reply member.
// Rows hold a dozen members, so a scan is what a lookup costs.
bool find_member(const simdjson::dom::object& row, std::string_view name,
                 simdjson::dom::element& value);

// The row as a Row: its members but the reply members, a name given twice
// with its last value.
Row to_row(const simdjson::dom::object& row);
// A value as nlohmann-json holds it; a non-negative integer is unsigned, as
// nlohmann-json parses it.
Row to_json(simdjson::dom::element value);

// value_text (netcat/protocol.h) of a decoded value.
std::string value_text(simdjson::dom::element value);

}  // namespace netcat

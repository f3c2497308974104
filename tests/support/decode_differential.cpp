/*
 * Feeds one datagram, or a sequence of them, to both reply decoders and reports the first visible
 * difference as text. compare_decoders first checks that both accept, or both reject with the same
 * message. It then compares tag tests, the type and error outcomes, the row's value and compact
 * line, and the row rendered as JSON and as a table for every sort column. compare_row_sequences
 * renders the accepted rows of many datagrams through the writers, which keep state across rows.
 * It checks that output against the reference rendering of the whole list.
 */
#include "decode_differential.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "json_view.h"
#include "json_write.h"
#include "netcat.h"
#include "reply_parser.h"
#include "str_table.h"

namespace testing_support {
namespace {

// The value, or the failure's message.
std::string outcome_of(const std::function<std::string()>& f) {
  // A netcat::Failure from a getter is folded into the text, so the two decoders compare equal
  // only when both fail with the same message or both succeed with the same value.
  try {
    return "value: " + f();
  } catch (const netcat::Failure& e) {
    return std::string("failure: ") + e.what();
  }
}

// Two rows, so that sorting compares keys of both decoders' values.
std::string table_of(const std::vector<netcat::JsonView>& rows,
                     const std::vector<std::string>& columns,
                     const std::optional<std::string>& orderby) {
  netcat::TableBuilder table(columns, orderby);
  for (const auto& row : rows) table.add(row);
  return table.finish();
}

}  // namespace

DecodeComparison compare_decoders(std::string_view datagram) {
  DecodeComparison result;
  std::optional<netcat::Reply> reference;
  std::string reference_failure;
  try {
    reference = netcat::decode_reply(datagram);
  } catch (const netcat::ProtocolError& e) {
    reference_failure = e.what();
  }
  netcat::ReplyParser parser;
  const netcat::DecodedReply* decoded = nullptr;
  std::string failure;
  try {
    decoded = &parser.decode(datagram);
  } catch (const netcat::ProtocolError& e) {
    failure = e.what();
  }
  if (!reference || !decoded) {
    // When at least one side rejected, a mismatch is reported if only one side rejected or the two
    // messages differ; matching rejections return an empty mismatch.
    if (reference || decoded || failure != reference_failure) {
      result.mismatch = "acceptance: '" + reference_failure + "' against '" + failure + "'";
    }
    return result;
  }
  result.fast = decoded->fast();
  auto differ = [&](const char* what, const std::string& a, const std::string& b) {
    // Only the first difference is kept; later checks still run but leave the message as it is.
    if (a != b && result.mismatch.empty()) {
      result.mismatch = std::string(what) + ": '" + a + "' against '" + b + "'";
    }
  };

  const netcat::Row row = reference->payload();
  // Tags tried are "7", "0", the empty string, and the datagram's own _tag when it is a string, so
  // both true and false answers of has_tag get compared.
  std::vector<std::string> tags = {"7", "0", ""};
  if (auto t = reference->body.find("_tag"); t != reference->body.end() && t->is_string()) {
    tags.push_back(t->get<std::string>());
  }
  for (const std::string& tag : tags) {
    differ("has_tag", std::to_string(reference->has_tag(tag)), std::to_string(decoded->has_tag(tag)));
  }
  differ("type", outcome_of([&] { return reference->type(); }),
         outcome_of([&] { return decoded->type(); }));
  differ("error", outcome_of([&] { return reference->error(); }),
         outcome_of([&] { return decoded->error(); }));

  const netcat::JsonView view = decoded->payload();
  const nlohmann::json converted = view.to_json();
  // dump() tells -0.0 from 0 where == does not.
  differ("row", row.dump(), converted.dump());
  // Equality is checked besides dump, since one of the two can agree where the other does not.
  differ("row equality", "equal", converted == row ? "equal" : "different");
  differ("debug line", netcat::compact_json(row), netcat::compact_json(converted));

  netcat::JsonRowsWriter json;
  json.add(view);
  // One row from each decoder goes into a single writer, so state carried from a simdjson view
  // into an nlohmann value is exercised; the reference writes the same row twice.
  json.add(netcat::JsonView(row));
  differ("json", netcat::json_dumps(netcat::Rows{row, row}), json.finish());

  std::vector<std::string> columns = {"absent"};
  // The columns start with a key no row has, followed by every member of the row, and the table is
  // rendered once sorted by each of them.
  for (const auto& member : row.items()) columns.push_back(member.key());
  const std::vector<netcat::JsonView> mixed = {view, netcat::JsonView(row)};
  for (const auto& orderby : columns) {
    differ("table", netcat::str_table(netcat::Rows{row, row}, columns, orderby),
           table_of(mixed, columns, orderby));
  }
  return result;
}

std::string compare_row_sequences(const std::vector<std::string_view>& datagrams) {
  netcat::Rows reference;
  std::vector<std::string> columns;
  for (const std::string_view d : datagrams) {
    try {
      // Rejected datagrams are skipped, and columns collect each key in the order it first appears
      // across the accepted rows.
      reference.push_back(netcat::decode_reply(d).payload());
    } catch (const netcat::ProtocolError&) {
      continue;
    }
    for (const auto& member : reference.back().items()) {
      if (std::find(columns.begin(), columns.end(), member.key()) == columns.end()) {
        columns.push_back(member.key());
      }
    }
  }
  // Without any key, the one absent column keeps the table non-empty and still gives a sort key.
  if (columns.empty()) columns.push_back("absent");

  netcat::ReplyParser parser;
  netcat::JsonRowsWriter json;
  // Sorted by the first column, the same as the reference table below.
  netcat::TableBuilder table(columns, columns.front());
  // One order object is passed to every to_json call, so what it records carries from one kept row
  // to the next.
  netcat::MemberOrder order;
  netcat::Rows rows;
  for (const std::string_view d : datagrams) {
    try {
      const netcat::JsonView row = parser.decode(d).payload();
      json.add(row);
      table.add(row);
      rows.push_back(row.to_json(&order));
    } catch (const netcat::ProtocolError&) {
    }
  }
  if (json.finish() != netcat::json_dumps(reference)) return "rows as JSON differ";
  if (table.finish() != netcat::str_table(reference, columns, columns.front())) {
    return "rows as a table differ";
  }
  // The kept rows are compared as JSON text, which shows whether to_json with the shared order
  // gives the reference's member order.
  if (netcat::json_dumps(rows) != netcat::json_dumps(reference)) return "kept rows differ";
  return "";
}

}  // namespace testing_support

// Turning one row of the edge's "edges" answer into the six texts of a peer
// table row.
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <QList>
#include <QString>

#include "local_time_text.h"
#include "netcat.h"

namespace ui_statview {

constexpr int kPeerColumns = 6;
using PeerCells = std::array<QString, kPeerColumns>;

// One peer as the table shows it: its six texts, and its "last_seen" in
// whole seconds since the epoch (for the age), absent when the edge sent
// null.
struct PeerRow {
  PeerCells cells;
  std::optional<qint64> lastSeen;
};

// The peer of one answer row, read in place while the answer arrives: "desc", "mode", "macaddr", "ip4addr", "sockaddr" as text
// and "last_seen" as local time. Throws netcat::ProtocolError naming the
// row (1-based, in answer order) when a member is missing or "last_seen"
// is not a usable time.
PeerRow peerRow(const simdjson::dom::object& row, std::size_t rowNumber, LocalTimeText& times);

// Every member of an answer row in the edge's order, name and value as
// one safe line each (a value that is no string as compact JSON).
std::vector<std::pair<QString, QString>> rowMembers(const simdjson::dom::object& row);

// "last_seen" (seconds since the epoch, 0001-01-02 to 9999-12-30 UTC) as
// local "yyyy-MM-dd hh:mm:ss"; a null value gives the empty text.
QString lastSeenText(const nlohmann::json& value, LocalTimeText& times);

}  // namespace ui_statview

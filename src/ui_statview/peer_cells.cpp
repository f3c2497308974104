#include "peer_cells.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "netcat/row.h"

namespace ui_statview {
namespace {

using nlohmann::json;

// Answer members in column order; the last one is the time.
constexpr std::string_view kMembers[kPeerColumns] = {"desc",    "mode",     "macaddr",
                                                     "ip4addr", "sockaddr", "last_seen"};
constexpr int kLastSeenMember = kPeerColumns - 1;

// The instants "last_seen" may name, in seconds since the epoch: from
// 0001-01-02 00:00:00 up to (not including) 9999-12-31 00:00:00 UTC. A day
// inside the four-digit years at each end, so that every time zone
// (UTC-12 to UTC+14) shows all of them with a four-digit year; outside it
// a refresh fails, in every zone alike.
constexpr std::int64_t kFirstSecond = -62135510400;
constexpr std::int64_t kEndSecond = 253402214400;

[[noreturn]] void outOfRange(const json& value) {
  throw netcat::ProtocolError("\"last_seen\" is out of range (0001-01-02 to 9999-12-30 UTC): " +
                              netcat::compact_json(value));
}

qint64 lastSeenMsecs(const json& value) {
  if (value.is_number_unsigned()) {
    const auto s = value.get<std::uint64_t>();
    if (s >= static_cast<std::uint64_t>(kEndSecond)) outOfRange(value);
    return static_cast<qint64>(s) * 1000;
  }
  if (value.is_number_integer()) {
    const auto s = value.get<std::int64_t>();
    if (s < kFirstSecond || s >= kEndSecond) outOfRange(value);
    return s * 1000;
  }
  // Compared as a double before any conversion (both ends are exact
  // doubles; NaN fails both tests), so the conversion below is always
  // defined. A fraction of a second never shows in the text, so truncating
  // the milliseconds is exact enough.
  const double s = value.get<double>();
  if (!(s >= static_cast<double>(kFirstSecond) && s < static_cast<double>(kEndSecond))) {
    outOfRange(value);
  }
  return static_cast<qint64>(s * 1000.0);
}

// The five address and name members are text. Any other JSON value shows
// as the module's value_text() gives it (5, true, {"a":1}), so the cell
// still sorts and matches as plain text; null shows nothing. value_text()
// escapes control and bidirectional-control characters as the tables do,
// so a cell stays one line and shows its characters in their own order.
QString memberText(simdjson::dom::element value) {
  if (value.is_null()) return QString();
  return QString::fromStdString(netcat::value_text(value));
}

}  // namespace

QString lastSeenText(const json& value, LocalTimeText& times) {
  if (value.is_null()) return QString();
  if (!value.is_number()) {
    throw netcat::ProtocolError("\"last_seen\" is not a number: " + netcat::compact_json(value));
  }
  const QString text = times.format(lastSeenMsecs(value));
  if (text.isEmpty()) outOfRange(value);  // beyond what the calendar handles
  return text;
}

std::vector<std::pair<QString, QString>> rowMembers(const simdjson::dom::object& row) {
  std::vector<std::pair<QString, QString>> out;
  for (const simdjson::dom::key_value_pair m : row) {
    // The reply's envelope, not the peer's.
    if (netcat::is_reply_member(m.key)) continue;
    out.emplace_back(QString::fromStdString(netcat::one_line(m.key)),
                     QString::fromStdString(netcat::value_text(m.value)));
  }
  return out;
}

PeerRow peerRow(const simdjson::dom::object& row, std::size_t rowNumber, LocalTimeText& times) {
  PeerRow peer;
  // One pass over the row's members finds all six; of a name given twice,
  // the last value counts.
  std::optional<simdjson::dom::element> members[kPeerColumns];
  for (const simdjson::dom::key_value_pair m : row) {
    for (int c = 0; c < kPeerColumns; ++c) {
      if (m.key == kMembers[c]) members[c] = m.value;
    }
  }
  for (int c = 0; c < kPeerColumns; ++c) {
    const std::optional<simdjson::dom::element>& member = members[c];
    if (!member) {
      throw netcat::ProtocolError("row " + std::to_string(rowNumber) + " of the answer lacks \"" +
                                  std::string(kMembers[c]) + "\"");
    }
    if (c != kLastSeenMember) {
      peer.cells[c] = memberText(*member);
      continue;
    }
    // A number, null or a value to refuse: small, so the time rules work
    // on nlohmann-json's copy of it.
    const json lastSeen = netcat::to_json(*member);
    peer.cells[c] = lastSeenText(lastSeen, times);
    // lastSeenText has checked that a number is in range.
    if (lastSeen.is_number()) peer.lastSeen = static_cast<qint64>(std::floor(lastSeen.get<double>()));
  }
  return peer;
}

}  // namespace ui_statview

#include "peer_cells.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <QStandardItem>

namespace ui_statview {
namespace {

using nlohmann::json;

// Answer members in column order; the last one is the time.
constexpr const char* kMembers[kPeerColumns] = {"desc",    "mode",     "macaddr",
                                                "ip4addr", "sockaddr", "last_seen"};

// Largest |seconds| whose milliseconds still fit a qint64.
constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1000;

[[noreturn]] void outOfRange(const json& value) {
  throw netcat::ProtocolError("\"last_seen\" is out of range: " + value.dump());
}

qint64 lastSeenMsecs(const json& value) {
  if (value.is_number_unsigned()) {
    const auto s = value.get<std::uint64_t>();
    if (s > static_cast<std::uint64_t>(kMaxSeconds)) outOfRange(value);
    return static_cast<qint64>(s) * 1000;
  }
  if (value.is_number_integer()) {
    const auto s = value.get<std::int64_t>();
    if (s > kMaxSeconds || s < -kMaxSeconds) outOfRange(value);
    return s * 1000;
  }
  // A fraction of a second never shows in the text, so truncating the
  // milliseconds is exact enough.
  const double s = value.get<double>();
  if (!(std::fabs(s) <= static_cast<double>(kMaxSeconds))) outOfRange(value);
  return static_cast<qint64>(s * 1000.0);
}

// The five address and name members are text. Any other JSON value shows
// as its JSON text (5, true, {"a":1}), so nothing the edge sends is hidden
// and the cell still sorts and matches as plain text; null shows nothing.
QString memberText(const json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  if (value.is_null()) return QString();
  return QString::fromStdString(value.dump());
}

}  // namespace

QString lastSeenText(const json& value, LocalTimeText& times) {
  if (value.is_null()) return QString();
  if (!value.is_number()) {
    throw netcat::ProtocolError("\"last_seen\" is not a number: " + value.dump());
  }
  const QString text = times.format(lastSeenMsecs(value));
  if (text.isEmpty()) outOfRange(value);  // beyond what the calendar handles
  return text;
}

PeerCells peerCells(const netcat::Row& row, std::size_t rowNumber, LocalTimeText& times) {
  PeerCells cells;
  for (int c = 0; c < kPeerColumns; ++c) {
    const auto it = row.is_object() ? row.find(kMembers[c]) : row.end();
    if (it == row.end()) {
      throw netcat::ProtocolError("row " + std::to_string(rowNumber) + " of the answer lacks \"" +
                                  kMembers[c] + "\"");
    }
    cells[c] = c == kPeerColumns - 1 ? lastSeenText(*it, times) : memberText(*it);
  }
  return cells;
}

QList<QStandardItem*> rowItems(const PeerCells& cells) {
  QList<QStandardItem*> items;
  items.reserve(kPeerColumns);
  // A null member still gets an item: its empty text then sorts and
  // matches like any other text (first in ascending order). Read-only: the
  // next refresh would throw an edit away.
  for (const QString& text : cells) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    items.append(item);
  }
  return items;
}

}  // namespace ui_statview

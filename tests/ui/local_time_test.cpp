// Every time the window shows goes through one conversion: the table's
// column (through a cache of UTC offsets per day), a time alone and the
// status line give the same local text, across daylight-saving changes
// too, and "last_seen" keeps to one range in every time zone.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "qstring_print.h"

#include "ui_statview/local_time_text.h"
#include "ui_statview/peer_cells.h"
#include "ui_statview/status_line.h"

namespace {

QString qtText(qint64 msecs) {
  return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime)
      .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Sets TZ for one scope; Qt re-reads it at every local-time conversion.
class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) : saved_(qgetenv("TZ")) { qputenv("TZ", tz); }
  ~ZoneScope() { qputenv("TZ", saved_); }

 private:
  QByteArray saved_;
};

// Whether the local time follows TZ set inside the process. It does where
// the C library's zone is the system's; on Windows the system's zone is
// fixed for the process's life (under Wine, by the TZ it started with).
bool zoneFollowsTz() {
  ZoneScope plus5("<+05>-5");
  const int offset = ui_statview::localUtcOffset(0);
  ZoneScope utc("UTC0");
  return offset == 5 * 3600 && ui_statview::localUtcOffset(0) == 0;
}

// The status line's text for a table updated at the instant msecs.
QString statusLineText(qint64 msecs) {
  ui_statview::StatusLine line;
  ui_statview::StatusLine::State state;
  state.hasTable = true;
  state.updated = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
  line.setState(state);
  return line.fullText();
}

// The zone the process started in is UTC+8 (the tests' TZ=CST-8, or under
// Wine TZ=Asia/Shanghai, a name the C runtime cannot read); the rest switch
// TZ around daylight-saving changes, which a cached offset would miss.
TEST(LocalTime, ColumnDetailsAndStatusLineShowOneLocalTime) {
  const struct {
    const char* tz;  // nullptr: the process's own zone
    qint64 seconds;
    const char* text;
  } cases[] = {
      {nullptr, 0, "1970-01-01 08:00:00"},
      {nullptr, 1700000000, "2023-11-15 06:13:20"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1673784000, "2023-01-15 13:00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1688212800, "2023-07-01 14:00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1679792399, "2023-03-26 01:59:59"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1679792400, "2023-03-26 03:00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1698541199, "2023-10-29 02:59:59"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1698541200, "2023-10-29 02:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 1688212800, "2023-07-01 08:00:00"},
  };
  const bool follows = zoneFollowsTz();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz ? c.tz : "the process's zone");
    if (c.tz && !follows) continue;
    std::optional<ZoneScope> zone;
    if (c.tz) zone.emplace(c.tz);
    const QString text = QString::fromLatin1(c.text);
    // The column's cache, first asked for the day's start, as a refresh
    // whose earlier peers were seen that morning would.
    ui_statview::LocalTimeText column;
    column.format(c.seconds / 86400 * 86400000);
    EXPECT_EQ(ui_statview::lastSeenText(nlohmann::json(c.seconds), column), text) << c.seconds;
    EXPECT_EQ(ui_statview::localTimeText(c.seconds * 1000), text) << c.seconds;
    EXPECT_TRUE(statusLineText(c.seconds * 1000).contains(text))
        << c.seconds << ": " << statusLineText(c.seconds * 1000).toStdString();
  }
  if (!follows) std::printf("the zone does not follow TZ in the process: its cases were left out\n");
}

// Today's times drop the date in the status line, and keep the column's
// time of day; both are the system clock's own local time.
TEST(LocalTime, StatusLineShowsTodayAsTheClockDoes) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const QString column = ui_statview::localTimeText(now);
  const QString clock = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (column.left(10) != clock.left(10)) GTEST_SKIP() << "midnight passed between the two";
  EXPECT_LE(std::abs(QTime::fromString(column.mid(11), QStringLiteral("hh:mm:ss"))
                         .secsTo(QTime::fromString(clock.mid(11), QStringLiteral("hh:mm:ss")))),
            2)
      << column.toStdString() << " against the clock's " << clock.toStdString();
  const QString line = statusLineText(now);
  EXPECT_TRUE(line.endsWith(column.mid(11))) << line.toStdString() << " at " << column.toStdString();
  EXPECT_FALSE(line.contains(column.left(10))) << line.toStdString();
}

TEST(LocalTime, SameTextAsQtAcrossDaylightSavingChanges) {
  if (!zoneFollowsTz()) GTEST_SKIP() << "the local time does not follow TZ in the process";
  const struct {
    const char* tz;
    qint64 change1, change2;  // UTC seconds of the 2023 changes
  } zones[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1679792400, 1698541200},       // 01:00 UTC
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1680364800, 1696089600},     // 16:00 UTC
      {"NST3:30NDT,M3.2.0/2,M11.1.0/2", 1678685400, 1699245000},    // 05:30 UTC
      {"CST-8", 1679792400, 1698541200},                            // none
  };
  for (const auto& z : zones) {
    SCOPED_TRACE(z.tz);
    ZoneScope zone(z.tz);
    ui_statview::LocalTimeText text;
    std::vector<qint64> seconds = {0, 1, 86399, 86400, 1700000000, 4102444799, 4102444800,
                                   -1, -86401, 253402300799};
    for (qint64 change : {z.change1, z.change2}) {
      for (qint64 s = change - 2 * 86400; s < change + 2 * 86400; s += 397) seconds.push_back(s);
      for (qint64 s = change - 3; s <= change + 3; ++s) seconds.push_back(s);
    }
    for (qint64 s : seconds) {
      ASSERT_EQ(text.format(s * 1000), qtText(s * 1000)) << s;
      ASSERT_EQ(text.format(s * 1000 + 999), qtText(s * 1000 + 999)) << s << ".999";
    }
  }
}

// Every day of the fast range, leap days and century ends included, at a
// time of day that moves by 7 s a day, and the first local hours of 1970
// in zones west of UTC, where the local day falls before the epoch.
TEST(LocalTime, SameTextAsQtOnEveryDayOfTheFastRange) {
  if (!zoneFollowsTz()) GTEST_SKIP() << "the local time does not follow TZ in the process";
  for (const char* tz : {"CST-8", "EST5EDT,M3.2.0,M11.1.0", "NST3:30NDT,M3.2.0/2,M11.1.0/2"}) {
    SCOPED_TRACE(tz);
    ZoneScope zone(tz);
    ui_statview::LocalTimeText text;
    for (qint64 day = 0, s = 0; s < 4102444800; ++day, s = day * 86400 + day * 7 % 86400) {
      ASSERT_EQ(text.format(s * 1000), qtText(s * 1000)) << s;
    }
    for (qint64 s = 0; s < 86400; s += 599) ASSERT_EQ(text.format(s * 1000), qtText(s * 1000)) << s;
  }
}

// One range of "last_seen" for every time zone: its ends show with a
// four-digit year from UTC-12 to UTC+14, and what lies outside is refused
// everywhere, never converted past the range of the milliseconds.
TEST(LocalTime, LastSeenRangeIsTheSameInEveryZone) {
  using nlohmann::json;
  const QRegularExpression form(R"(^(0001|9999)-\d\d-\d\d \d\d:\d\d:\d\d$)");
  const std::vector<json> inside = {-62135510400, 253402214399, 253402214399.999, -62135510399.999};
  const std::vector<json> outside = {-62135510401,     -62135510400.001,           253402214400,
                                     9223372036854775, 9223372036854775.0,         1e300,
                                     -1e300,           -9223372036854775807 - 1, 18446744073709551615u};
  for (const char* tz : {"<-12>12", "<+14>-14", "UTC0", "CST-8", "CET-1CEST,M3.5.0,M10.5.0/3",
                         "NST3:30NDT,M3.2.0/2,M11.1.0/2"}) {
    SCOPED_TRACE(tz);
    ZoneScope zone(tz);
    ui_statview::LocalTimeText times;
    for (const json& s : inside) {
      const QString text = ui_statview::lastSeenText(s, times);
      EXPECT_TRUE(form.match(text).hasMatch()) << s.dump() << " shows " << text.toStdString();
    }
    for (const json& s : outside) {
      EXPECT_THROW(ui_statview::lastSeenText(s, times), netcat::ProtocolError) << s.dump();
    }
  }
}

}  // namespace

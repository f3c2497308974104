// The refresh formats times through a cache of UTC offsets per day; it must
// give exactly Qt's own local text, across daylight-saving changes too, and
// keep "last_seen" to one range in every time zone.
#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "qstring_print.h"

#include "ui_statview/local_time_text.h"
#include "ui_statview/peer_cells.h"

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

TEST(LocalTime, SameTextAsQtAcrossDaylightSavingChanges) {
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

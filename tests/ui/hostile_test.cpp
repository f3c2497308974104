// The window against the hostile edges of the tool's table, where they
// apply (one scripted edge per row): every cell and every message shows
// control, separator and bidirectional-control characters as escapes, each
// row stays one line tall, and "last_seen" is shown up to the ends of its
// range and refused past them.
#include "hostile_edges.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

namespace hostile = testing_support::hostile;

// One scripted edge and what the window must make of it: an empty message means the refresh is
// expected to succeed and rows is the whole table; otherwise rows stays empty and only the message
// is looked for.
struct HostileCase {
  const char* name;
  hostile::Script edge;
  std::vector<QStringList> rows;  // the table, top to bottom, when the refresh succeeds
  std::string message;            // within the failure's message, when it fails
};

// The escaped form the window must show for hostile::kSteering; it comes from the same header as
// the steering text, so the two cannot drift apart.
const QString shown = QString::fromUtf8(hostile::kSteeringShown);

// last_seen is passed as given, so a case can feed a string, a fraction or an integer past any
// signed range.
json peerSeen(json lastSeen) { return peer("p", "p2p", "10.0.0.1/24", std::move(lastSeen)); }

// The six expected cells in column order. The default time is last_seen 0 at the test's UTC+8: the
// epoch plus eight hours, 1970-01-01 08:00:00.
QStringList cells(const QString& name, const QString& mode, const QString& ip,
                  const QString& time = "1970-01-01 08:00:00") {
  return {name, mode, "02:00:00:00:00:01", ip, "192.0.2.1:7777", time};
}

// The expected row of a peerSeen peer, with the time the window should show.
QStringList seen(const QString& time) { return cells("p", "p2p", "10.0.0.1/24", time); }

// Extremes of "last_seen": 0001-01-02 00:00:00 and 9999-12-30 23:59:59 UTC
// are the first and last instants shown; the test runs at UTC+8.
const std::vector<HostileCase> kCases = {
    {"steering_text_in_every_text_cell",
     hostile::rows({peer(hostile::kSteering, "p2p\n", "10.0.0.1/24\u202e", 0)}),
     {cells(shown, "p2p\\n", "10.0.0.1/24\\u202e")}, ""},
    {"names_that_break_lines_or_reorder",
     hostile::rows({peer("rlo\u202e" "exe.txt", "p2p", "10.0.0.1/24", 0),
                    peer("two\nlines", "p2p", "10.0.0.2/24", 0),
                    peer("two\u2028lines", "p2p", "10.0.0.3/24", 0),
                    peer("\u2067isolate\u2069\u200f", "p2p", "10.0.0.4/24", 0)}),
     {cells("\\u2067isolate\\u2069\\u200f", "p2p", "10.0.0.4/24"),
      cells("two\\u2028lines", "p2p", "10.0.0.3/24"), cells("two\\nlines", "p2p", "10.0.0.2/24"),
      cells("rlo\\u202e" "exe.txt", "p2p", "10.0.0.1/24")},
     ""},
    {"error_reply", hostile::error_reply(hostile::kSteering), {}, "Error: " + shown.toStdString()},
    {"error_within_an_answer", hostile::error_in_answer(hostile::kSteering), {},
     "Error: " + shown.toStdString()},
    {"unknown_type", hostile::type_after_begin(hostile::kSteering), {},
     "Unknown data type " + shown.toStdString() + " from edge"},
    {"malformed_datagram", hostile::datagram(hostile::kMalformed), {}, hostile::kMalformedShown},
    {"last_seen_steering_text", hostile::rows({peerSeen(hostile::kSteering)}), {},
     "\"last_seen\" is not a number: \"" + shown.toStdString() + "\""},
    {"last_seen_at_the_ends_of_the_range",
     hostile::rows({peerSeen(-62135510400), peerSeen(253402214399), peerSeen(253402214399.75),
                    peerSeen(-62135510399.75)}),
     {seen("0001-01-02 08:00:00"), seen("9999-12-31 07:59:59"), seen("9999-12-31 07:59:59"),
      seen("0001-01-02 08:00:00")},
     ""},
    {"last_seen_after_the_range", hostile::rows({peerSeen(253402214400)}), {},
     "\"last_seen\" is out of range (0001-01-02 to 9999-12-30 UTC): 253402214400"},
    {"last_seen_before_the_range", hostile::rows({peerSeen(-62135510401)}), {},
     "\"last_seen\" is out of range (0001-01-02 to 9999-12-30 UTC): -62135510401"},
    {"last_seen_fraction_whose_milliseconds_overflow", hostile::rows({peerSeen(9223372036854775.0)}),
     {}, "\"last_seen\" is out of range"},
    {"last_seen_largest_whole_milliseconds", hostile::rows({peerSeen(9223372036854775)}), {},
     "\"last_seen\" is out of range"},
    {"last_seen_largest_unsigned", hostile::rows({peerSeen(18446744073709551615u)}), {},
     "\"last_seen\" is out of range"},
};

using Hostile = WindowTest;

// The display text of every column of one model row, in column order.
QStringList modelRow(QAbstractItemModel* m, int row) {
  QStringList out;
  for (int c = 0; c < m->columnCount(); ++c) out << m->index(row, c).data().toString();
  return out;
}

TEST_F(Hostile, CellsAndMessagesShowWhatWouldSteerAsEscapes) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a freshly answered plain table, so a failing case has a known earlier
    // model to compare against.
    edge.answerRows({peer("plain", "p2p", "10.0.0.9/24", 0)});
    window.updateClientModel();
    // Height of a plain one-line row; every row of a succeeding case must match it.
    const int plainHeight = window.clientView->sizeHintForIndex(window.clientModel->index(0, 0)).height();
    // Kept as a pointer: a failed refresh must leave this same model in place, not a rebuilt or
    // shorter one.
    QAbstractItemModel* before = tableModel(window);

    edge.setScript(c.edge);
    const std::string err = captureStderr([&] { window.updateClientModel(); });
    // Checked for every case, success or failure: nothing that steers reaches stderr unescaped.
    EXPECT_EQ(hostile::steering_in(err), "") << err;
    // A failing case stops after the message and the kept model; there are no rows to check.
    if (!c.message.empty()) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      EXPECT_EQ(tableModel(window), before);
      continue;
    }
    // A succeeding refresh reports nothing at all.
    EXPECT_EQ(err, "");
    QAbstractItemModel* m = tableModel(window);
    // Asserted, not expected, so that c.rows[r] below never reads past the expected rows.
    ASSERT_EQ(m->rowCount(), static_cast<int>(c.rows.size()));
    for (int r = 0; r < m->rowCount(); ++r) {
      EXPECT_EQ(modelRow(m, r), c.rows[r]) << "row " << r;
      for (const QString& text : modelRow(m, r)) {
        EXPECT_EQ(hostile::steering_in(text.toStdString(), false), "") << text.toStdString();
      }
      // Equal height to the plain row shows that escaped line breaks and separators keep the row
      // one line tall.
      EXPECT_EQ(window.clientView->sizeHintForIndex(window.clientModel->index(r, 0)).height(),
                plainHeight)
          << "row " << r << " is one line tall";
    }
  }
}

}  // namespace
}  // namespace ui_test

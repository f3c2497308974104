// Muted rows stay readable: offline, gone and greyed (stale) rows keep a
// contrast of 4.5:1 against both row backgrounds in light and dark palettes,
// and the online mark differs by shape as well as by colour.
#include <QApplication>
#include <QIcon>
#include <QImage>

#include "ui_fixture.h"
#include "ui_statview/readable_colour.h"

namespace ui_test {
namespace {

using testing_support::reply;
using testing_support::send;
using ui_statview::contrastRatio;

// Reference values for contrastRatio: black on white gives 21, any colour against itself gives 1,
// and #767676 on white is just above the 4.5 threshold used below.
TEST(Contrast, KnownRatios) {
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 0.01);
  EXPECT_NEAR(contrastRatio(QColor("#bebebe"), Qt::white), 1.86, 0.01);  // Qt's disabled grey
  EXPECT_NEAR(contrastRatio(QColor("#767676"), Qt::white), 4.54, 0.01);
  EXPECT_DOUBLE_EQ(contrastRatio(Qt::red, Qt::red), 1.0);
}

// Sets just the five colours the cases vary; placeholder takes a QColor so that a translucent one
// can be passed.
QPalette palette(const char* base, const char* alternate, const char* text, QColor placeholder,
                 const char* disabledText) {
  QPalette p;
  p.setColor(QPalette::Base, QColor(base));
  p.setColor(QPalette::AlternateBase, QColor(alternate));
  p.setColor(QPalette::Text, QColor(text));
  p.setColor(QPalette::PlaceholderText, placeholder);
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(disabledText));
  return p;
}

QColor translucent(const char* name, int alpha) {
  QColor c(name);
  c.setAlpha(alpha);
  return c;
}

// Installs a palette application-wide for one scope and restores the previous one on destruction,
// so a failing case does not carry its palette into later tests.
class AppPalette {
 public:
  explicit AppPalette(const QPalette& p) : saved_(QApplication::palette()) { QApplication::setPalette(p); }
  ~AppPalette() { QApplication::setPalette(saved_); }

 private:
  QPalette saved_;
};

TEST(Contrast, OfflineGoneAndGreyedRowsAreReadableOnBothRowBackgrounds) {
  const struct {
    const char* what;
    QPalette palette;
    bool placeholderKept;  // dark (or light) enough to be taken as it is
  } cases[] = {
      {"light, Qt's disabled grey", palette("#ffffff", "#f7f7f7", "#000000", QColor("#bebebe"), "#bebebe"), false},
      {"light, half-alpha placeholder", palette("#ffffff", "#e9e7e3", "#000000", translucent("#000000", 128), "#bebebe"), false},
      {"light, dark placeholder", palette("#ffffff", "#f0f0f0", "#000000", QColor("#595959"), "#bebebe"), true},
      {"dark", palette("#232629", "#31363b", "#eff0f1", QColor("#6e6e6e"), "#6e6e6e"), false},
      {"dark, light placeholder", palette("#1e1e1e", "#2a2a2a", "#ffffff", QColor("#b0b0b0"), "#5a5a5a"), true},
  };
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppPalette scope(c.palette);
    const QColor base = c.palette.color(QPalette::Base);
    const QColor alternate = c.palette.color(QPalette::AlternateBase);
    // Each muted colour must reach 4.5:1 against both Base and AlternateBase, since alternating
    // rows can put it on either, and must differ from the normal Text colour.
    const auto readable = [&](const QColor& text) {
      EXPECT_GE(contrastRatio(text, base), 4.5) << text.name().toStdString();
      EXPECT_GE(contrastRatio(text, alternate), 4.5) << text.name().toStdString();
      EXPECT_NE(text, c.palette.color(QPalette::Text)) << "muted, not the live text";
    };
    Edge edge;
    ui_statview::Window window(edge.client());
    window.updateTimer->stop();
    // The first refresh shows both peers; the second leaves out "gone", yet the table still holds
    // two rows, so both muted kinds are checked.
    edge.answerRows({peer("gone", "p2p", "10.0.0.3/24", now, "02:00:00:00:00:03"),
                     peer("offline", "p2p", "10.0.0.1/24", now - 3600, "02:00:00:00:00:01")});
    window.updateClientModel();
    edge.answerRows({peer("offline", "p2p", "10.0.0.1/24", now - 3600, "02:00:00:00:00:01")});
    window.updateClientModel();
    const QAbstractItemModel* m = window.clientView->model();
    ASSERT_EQ(m->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
      // Column 2's foreground colour is read; with placeholderKept the placeholder already passes
      // and is expected unchanged, otherwise only readability is checked.
      const QColor offline = m->index(row, 2).data(Qt::ForegroundRole).value<QColor>();
      readable(offline);
      if (c.placeholderKept) {
        EXPECT_EQ(offline, c.palette.color(QPalette::PlaceholderText));
      }
    }

    // An error reply makes the refresh fail, which leaves the old rows greyed; its stderr output
    // is captured.
    edge.setScript([](const Request& r) {
      return std::vector<Action>{send(reply(r.tag, "error", {{"error", "not ready"}}))};
    });
    captureStderr([&] { window.updateClientModel(); });
    ASSERT_TRUE(rowsLookGreyed(window));
    // The greyed look is read from the view's own palette, Active Text role.
    readable(window.clientView->palette().color(QPalette::Active, QPalette::Text));
  }
}

TEST(OnlineMark, AFilledDotOnlineAHollowRingOffline) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  Edge edge;
  ui_statview::Window window(edge.client());
  window.updateTimer->stop();
  edge.answerRows({peer("on", "p2p", "10.0.0.1/24", now, "02:00:00:00:00:01"),
                   peer("off", "p2p", "10.0.0.2/24", now - 3600, "02:00:00:00:00:02")});
  window.updateClientModel();
  const QAbstractItemModel* m = window.clientView->model();
  const auto mark = [&](int row) {
    return m->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(12, 12).toImage();
  };
  // Row order is not fixed, so the row holding "off" is found first.
  const int off = m->index(0, 0).data().toString() == "off" ? 0 : 1;
  // In the 12x12 icon, pixel (6,6) is the centre: opaque for the filled dot and transparent for
  // the ring, while (6,2) lies on the ring itself.
  EXPECT_EQ(qAlpha(mark(1 - off).pixel(6, 6)), 255) << "filled";
  EXPECT_EQ(qAlpha(mark(off).pixel(6, 6)), 0) << "hollow";
  EXPECT_GT(qAlpha(mark(off).pixel(6, 2)), 128) << "its ring";
}

}  // namespace
}  // namespace ui_test

// The window as it opens: texts, settings, layout, icon, and the timer that
// drives the refresh.
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QAction>
#include <QPushButton>

#include "ui_fixture.h"
#include "ui_statview/first_geometry.h"
#include "ui_statview/supernodes.h"

namespace ui_test {
namespace {

// The label's column is as wide as the label, the settings button's as the
// button; the field takes the rest.
TEST(Construction, TheSearchFieldTakesTheWidthTheLabelLeaves) {
  Edge edge;
  ui_statview::Window w(edge.client());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_LE(w.filterPatternLabel->width(), w.filterPatternLabel->sizeHint().width() + 2);
  EXPECT_LE(w.filterPatternLineEdit->x(),
            w.filterPatternLabel->geometry().right() + 2 * w.clientGroupBox->layout()->spacing() + 2);
  EXPECT_LE(w.settingsButton->width(), w.settingsButton->sizeHint().width() + 2);
  EXPECT_EQ(w.settingsButton->geometry().right(), w.clientView->geometry().right());
  EXPECT_GE(w.settingsButton->x() - w.filterPatternLineEdit->geometry().right(), 1);
  EXPECT_LE(w.settingsButton->x() - w.filterPatternLineEdit->geometry().right(),
            2 * w.clientGroupBox->layout()->spacing() + 2);
}

TEST(Construction, TextsSettingsAndLayoutAsTheUserMeetsThem) {
  Edge edge;
  ui_statview::Window w(edge.client());

  EXPECT_EQ(w.windowTitle(), QStringLiteral("Tolvexa Device Monitor"));
  // The offscreen screen is 800×600: the window yields its width to it.
  EXPECT_EQ(w.size(), ui_statview::firstGeometry(QSize(900, 450), QRect(0, 0, 800, 600),
                                                 QMargins(8, 32, 8, 8))
                          .size());
  EXPECT_LE(w.width(), 800);
  EXPECT_EQ(w.clientGroupBox->title(), QStringLiteral("tolvex网络客户端列表(不包括本机)"));
  EXPECT_EQ(w.filterPatternLabel->text(), QStringLiteral("&搜索:"));
  EXPECT_EQ(w.filterPatternLabel->buddy(), w.filterPatternLineEdit);
  EXPECT_TRUE(w.filterPatternLineEdit->text().isEmpty());

  // Every field is owned by the window.
  for (QObject* o : std::initializer_list<QObject*>{w.clientModel, w.clientGroupBox, w.clientView,
                                                    w.filterPatternLineEdit, w.filterPatternLabel,
                                                    w.statusLabel, w.updateTimer,
                                                    w.supernodeLabel, w.settingsAction,
                                                    w.settingsButton}) {
    QObject* p = o;
    while (p != nullptr && p != &w) p = p->parent();
    EXPECT_EQ(p, &w) << o->metaObject()->className();
  }

  EXPECT_TRUE(w.clientModel->dynamicSortFilter());
  EXPECT_EQ(w.clientModel->filterKeyColumn(), -1);
  EXPECT_EQ(w.clientModel->sortCaseSensitivity(), Qt::CaseSensitive);
  EXPECT_FALSE(w.clientModel->isSortLocaleAware());
  EXPECT_EQ(w.clientModel->sortColumn(), 1);
  EXPECT_EQ(w.clientModel->sortOrder(), Qt::AscendingOrder);

  EXPECT_EQ(w.clientView->model(), w.clientModel);
  EXPECT_FALSE(w.clientView->rootIsDecorated());
  EXPECT_TRUE(w.clientView->alternatingRowColors());
  EXPECT_TRUE(w.clientView->isSortingEnabled());
  EXPECT_EQ(w.clientView->header()->sortIndicatorSection(), 1);
  EXPECT_EQ(w.clientView->header()->sortIndicatorOrder(), Qt::AscendingOrder);

  // Before the first refresh: no headers, no rows.
  EXPECT_EQ(w.clientView->header()->count(), 0);
  EXPECT_EQ(w.clientView->model()->rowCount(), 0);

  auto* outer = qobject_cast<QVBoxLayout*>(w.layout());
  ASSERT_NE(outer, nullptr);
  // The supernode line above the list, which keeps all its rows.
  ASSERT_EQ(outer->count(), 2);
  EXPECT_EQ(outer->itemAt(0)->widget(), w.supernodeLabel);
  EXPECT_EQ(outer->itemAt(1)->widget(), w.clientGroupBox);

  auto* grid = qobject_cast<QGridLayout*>(w.clientGroupBox->layout());
  ASSERT_NE(grid, nullptr);
  struct Cell {
    QWidget* widget;
    int row, column, rowSpan, columnSpan;
  };
  for (const Cell& c : {Cell{w.clientView, 0, 0, 1, 4}, Cell{w.filterPatternLabel, 1, 0, 1, 1},
                        Cell{w.filterPatternLineEdit, 1, 1, 1, 2}, Cell{w.settingsButton, 1, 3, 1, 1},
                        Cell{w.statusLabel, 2, 0, 1, 4}}) {
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(c.widget), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(std::vector<int>({row, column, rowSpan, columnSpan}),
              std::vector<int>({c.row, c.column, c.rowSpan, c.columnSpan}))
        << c.widget->metaObject()->className();
  }

  EXPECT_TRUE(w.updateTimer->isActive());
  EXPECT_FALSE(w.updateTimer->isSingleShot());
  EXPECT_EQ(w.updateTimer->interval(), 2000);
  QTest::qWait(50);
  EXPECT_EQ(edge.requestCount(), 0u) << "no refresh may run during construction";
}

TEST(Construction, IconComesFromTheWorkingDirectoryOnly) {
  Edge edge;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QApplication::windowIcon().isNull());

  ASSERT_TRUE(QDir::setCurrent(QStringLiteral(TOLVEXA_RESOURCES_DIR)));
  {
    ui_statview::Window w(edge.client());
    const QList<QSize> sizes = w.windowIcon().availableSizes();
    for (int s : {16, 24, 32, 48, 256}) EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
    EXPECT_FALSE(w.windowIcon().pixmap(32, 32).isNull());
  }

  QTemporaryDir elsewhere;
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  {
    ui_statview::Window w(edge.client());
    // No image of its own, so the platform shows its default icon.
    EXPECT_TRUE(w.windowIcon().availableSizes().isEmpty());
    EXPECT_TRUE(w.windowIcon().pixmap(32, 32).isNull());
  }
  QDir::setCurrent(before);
}

// Sees a timer's ticks before the timer hands them on, so before the
// window's refresh starts.
class TickWatch : public QObject {
 public:
  explicit TickWatch(std::function<void()> onTick) : onTick_(std::move(onTick)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Timer) onTick_();
    return false;
  }

 private:
  std::function<void()> onTick_;
};

// The timer itself: the first refresh at its first tick, not at start-up;
// a failed tick reported and retried at a later one.
TEST(Timer, RefreshesEveryIntervalAndRetriesAfterAFailure) {
  Edge edge;
  std::atomic<int> served{0};
  edge.setScript([&served](const Request& r) {
    if (served++ == 0) {
      return std::vector<Action>{testing_support::send(
          testing_support::reply(r.tag, "error", {{"error", "not ready"}}))};
    }
    return testing_support::answer(r.tag, {peer("alpha", "p2p", "10.0.0.2/24", 0)});
  });

  ui_statview::Window w(edge.client());
  // The requests the edge had when each tick came.
  std::vector<std::size_t> requestsAtTick;
  TickWatch watch([&] { requestsAtTick.push_back(edge.requestCount()); });
  w.updateTimer->installEventFilter(&watch);
  // The bounds of the waits leave a loaded machine room; the interval is 2 s.
  std::string err = captureStderr([&] {
    // The answer is installed, or its failure reported, once it is in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.statusLabel->isWarning(); }, 10000));
  });
  ASSERT_FALSE(requestsAtTick.empty());
  EXPECT_EQ(requestsAtTick[0], 0u) << "a request before the first tick";
  EXPECT_NE(err.find("tolvexa-monitor: refresh failed: Error: not ready"), std::string::npos)
      << err;
  EXPECT_EQ(w.clientView->header()->count(), 0);
  EXPECT_TRUE(w.updateTimer->isActive());

  EXPECT_TRUE(QTest::qWaitFor([&] { return w.clientView->model()->rowCount() == 1; }, 10000));
  EXPECT_EQ(edge.requestCount(), 2u);
  ASSERT_GE(requestsAtTick.size(), 2u);
  EXPECT_EQ(requestsAtTick[1], 1u) << "the failure retried before a tick";
  EXPECT_EQ(shownColumn(w), QStringList{"alpha"});
}

}  // namespace
}  // namespace ui_test

// The first window within the screen's available area, centred, at any
// scale: Qt gives that area in logical pixels, so 1280×800 at 150 % is
// 853×533 of them.
TEST(FirstGeometry, FitsTheAvailableAreaCentred) {
  const QMargins frame(8, 32, 8, 8);
  struct Case {
    const char* what;
    QRect available;
    QRect expected;
  };
  const Case cases[] = {
      {"room to spare", QRect(0, 0, 1920, 1040), QRect(510, 307, 900, 450)},
      {"1280x800 at 150 %", QRect(0, 0, 853, 507), QRect(8, 41, 837, 450)},
      {"smaller than the window both ways", QRect(0, 0, 640, 400), QRect(8, 32, 624, 360)},
      {"a second screen left of the first", QRect(-1024, 24, 1024, 720),
       QRect(-961, 171, 900, 450)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect placed = ui_statview::firstGeometry(QSize(900, 450), c.available, frame);
    EXPECT_EQ(placed, c.expected);
    EXPECT_TRUE(c.available.contains(placed.marginsAdded(frame)));
  }
}

// Shared pieces of the window tests: a scripted edge on a free port with a
// client aimed at it, peer rows, and reading what the view shows.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPoint>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTimer>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qstring_print.h"
#include "scripted_edge.h"
#include "ui_statview.h"
#include "ui_statview/peer_model.h"
#include "ui_statview/status_line.h"

namespace ui_test {

using nlohmann::json;
using testing_support::Action;
using testing_support::Request;

// A peer row as the edge sends it, members the monitor does not read included.
inline json peer(const std::string& desc, const std::string& mode, const std::string& ip,
                 json last_seen, const std::string& mac = "02:00:00:00:00:01",
                 const std::string& sockaddr = "192.0.2.1:7777") {
  return json{{"desc", desc},         {"mode", mode},       {"macaddr", mac},
              {"ip4addr", ip},        {"sockaddr", sockaddr}, {"last_seen", std::move(last_seen)},
              {"purgeable", 1},       {"local", 0},         {"last_p2p", 1700000000},
              {"last_sent_query", 0}};
}

// The supernode a stand-in edge reports by default.
inline json supernode(const std::string& sockaddr = "198.51.100.10:7654", int current = 1,
                      json uptime = 90061, const std::string& version = "3.1.1") {
  return json{{"version", version},   {"current", current},       {"macaddr", "02:5A:11:90:3E:01"},
              {"sockaddr", sockaddr}, {"uptime", std::move(uptime)}, {"purgeable", 0},
              {"selection", "load 12"}, {"last_seen", 1700000000}};
}

// A stand-in edge on a free port of 127.0.0.1, answering each request with
// the current script (by default the rows set last with answerRows()), and
// the client a window under test reads it through. The window asks for the
// supernodes after each peer list: those requests have a script of their
// own (one supernode in use, by default) and are left out of requests().
class Edge {
 public:
  Edge()
      : supernodeScript_(testing_support::answering({supernode()})),
        edge_([this](const Request& r) { return respond(r); }),
        client_(edge_.port()) {}

  netcat::JsonUDP& client() { return client_; }

  void answerRows(const std::vector<json>& rows) {
    setScript(testing_support::answering(rows));
  }
  void setScript(testing_support::ScriptedEdge::Script script) {
    std::lock_guard<std::mutex> lock(mu_);
    script_ = std::move(script);
  }
  void setSupernodeScript(testing_support::ScriptedEdge::Script script) {
    std::lock_guard<std::mutex> lock(mu_);
    supernodeScript_ = std::move(script);
  }
  // The requests but the supernodes', and those.
  std::size_t requestCount() const { return requests().size(); }
  std::vector<Request> requests() const { return requestsFor(false); }
  std::vector<Request> supernodeRequests() const { return requestsFor(true); }

 private:
  static bool forSupernodes(const Request& r) { return r.cmdline == "supernodes"; }
  std::vector<Request> requestsFor(bool supernodes) const {
    std::vector<Request> out;
    for (const Request& r : edge_.requests()) {
      if (forSupernodes(r) == supernodes) out.push_back(r);
    }
    return out;
  }
  std::vector<Action> respond(const Request& r) {
    std::lock_guard<std::mutex> lock(mu_);
    const auto& script = forSupernodes(r) ? supernodeScript_ : script_;
    return script ? script(r) : std::vector<Action>{};
  }

  std::mutex mu_;
  testing_support::ScriptedEdge::Script script_;
  testing_support::ScriptedEdge::Script supernodeScript_;
  testing_support::ScriptedEdge edge_;
  netcat::JsonUDP client_;
};

// A window whose timer is stopped so that only the test triggers refreshes.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() { window.updateTimer->stop(); }

  Edge edge;
  ui_statview::Window window{edge.client()};
};

// The window's settings file: each test starts without one, in a folder of
// its own (ui_test_main.cpp).
inline QString settingsPath() {
  return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Tolvexa"),
                   QStringLiteral("tolvexa-monitor"))
      .fileName();
}

// Sets an environment variable (nullptr: unsets it) for one scope;
// children inherit it.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
    if (value) {
      qputenv(name, value);
    } else {
      qunsetenv(name);
    }
  }
  ~EnvScope() {
    if (had_) {
      qputenv(name_, saved_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  QByteArray saved_;
};

// Runs fn and returns what it wrote to std::cerr.
inline std::string captureStderr(const std::function<void()>& fn) {
  std::ostringstream captured;
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  fn();
  std::cerr.rdbuf(old);
  return captured.str();
}

// Waits, as a user would, until the rows of the search field's pattern
// show: the proxy takes the pattern once its rows are known.
inline void waitForSearch(const ui_statview::Window& w) {
  const auto applied = [&w] {
    return w.clientModel->filterRegularExpression().pattern() == w.filterPatternLineEdit->text();
  };
  EXPECT_TRUE(QTest::qWaitFor(applied, 5000)) << "search for " << w.filterPatternLineEdit->text().toStdString();
}

// Whether a row on screen is kept, struck through, for a peer gone in the
// latest refresh.
inline bool shownGone(const ui_statview::Window& w, int viewRow) {
  return w.clientView->model()->index(viewRow, 0).data(ui_statview::kMarkRole).toInt() ==
         static_cast<int>(ui_statview::PeerMark::gone);
}

// Texts of one column as the view shows them, top to bottom: the peers of
// the latest answer. Rows kept for peers gone in it are left out (GoneRows
// tests them); allRowsShown gives them too.
inline QStringList shownColumn(const ui_statview::Window& w, int column = 0) {
  QStringList out;
  const QAbstractItemModel* m = w.clientView->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    if (!shownGone(w, r)) out << m->index(r, column).data().toString();
  }
  return out;
}

inline QStringList allRowsShown(const ui_statview::Window& w, int column = 0) {
  QStringList out;
  const QAbstractItemModel* m = w.clientView->model();
  for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
  return out;
}

// The window's one table behind the proxy, once a refresh has filled it
// (before, the view shows no header); null until then.
inline ui_statview::PeerTableModel* tableModel(const ui_statview::Window& w) {
  auto* table = qobject_cast<ui_statview::PeerTableModel*>(w.clientModel->sourceModel());
  return table != nullptr && table->filled() ? table : nullptr;
}

// Whether the rows are drawn in the greyed text of a stale list.
inline bool rowsLookGreyed(const ui_statview::Window& w) {
  // The view's own palette differs from the window's (the live one) only
  // while greyed.
  return w.clientView->palette().color(QPalette::Active, QPalette::Text) !=
         w.palette().color(QPalette::Active, QPalette::Text);
}

// The middle of a cell on screen, in viewport coordinates.
inline QPoint cellCenter(const ui_statview::Window& w, int viewRow, int column) {
  return w.clientView->visualRect(w.clientView->model()->index(viewRow, column)).center();
}

// A click on a cell as a user makes it (Ctrl held adds to the selection),
// scrolled into sight first: the columns fit their texts, and with wider
// fonts (Windows') the last ones may lie past the view's edge.
inline void clickCell(ui_statview::Window& w, int viewRow, int column,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      Qt::MouseButton button = Qt::LeftButton) {
  w.clientView->scrollTo(w.clientView->model()->index(viewRow, column));
  QTest::mouseClick(w.clientView->viewport(), button, modifiers, cellCenter(w, viewRow, column));
}

// The MAC texts of the selected rows, top to bottom.
inline QStringList selectedMacs(const ui_statview::Window& w) {
  QStringList out;
  QModelIndexList rows = w.clientView->selectionModel()->selectedRows(2);
  std::sort(rows.begin(), rows.end());
  for (const QModelIndex& i : rows) out << i.data().toString();
  return out;
}

// A left click in the middle of a header section, as a user makes it.
inline void clickHeader(ui_statview::Window& w, int logicalColumn) {
  QHeaderView* h = w.clientView->header();
  const QPoint at(h->sectionViewportPosition(logicalColumn) + h->sectionSize(logicalColumn) / 2,
                  h->height() / 2);
  QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace ui_test

#include "peer_header.h"

#include <algorithm>
#include <iostream>

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

#include "monitor_settings.h"
#include "settings_file.h"

namespace ui_statview {
namespace {

// About 40 Latin letters, or 20 CJK characters: enough for most device
// names and every address, while six columns still fit a usual window.
constexpr int kMaximumChars = 40;

}  // namespace

PeerHeader::PeerHeader(QTreeView* view, MonitorSettings& settings)
    : QObject(view), view_(view), settings_(settings) {
  QHeaderView* header = view->header();
  // The view itself sizes a column to its content when a divider is
  // double-clicked (connected first, so it runs first); the bound applies
  // after it.
  connect(header, &QHeaderView::sectionHandleDoubleClicked, this, &PeerHeader::fit);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { showMenu(view_->header()->mapToGlobal(at)); });
}

int PeerHeader::maximumWidth() const {
  // Never narrower than the longest socket address the edge sends (with
  // the cell's margins), whatever the font's average letter.
  const QFontMetrics metrics = view_->fontMetrics();
  const int address =
      metrics.horizontalAdvance(QStringLiteral("[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff]:65535")) +
      2 * metrics.averageCharWidth();
  return std::max(metrics.averageCharWidth() * kMaximumChars, address);
}

void PeerHeader::fit(int column) {
  // The view measures the rows in sight and those around them (at most
  // the header's resize precision, 1000 rows), never all of a large table.
  view_->resizeColumnToContents(column);
  const int bound = std::max(maximumWidth(), view_->header()->sectionSizeHint(column));
  if (view_->columnWidth(column) > bound) view_->setColumnWidth(column, bound);
}

void PeerHeader::fitAll() {
  for (int c = 0; c < view_->header()->count(); ++c) fit(c);
}

void PeerHeader::restoreColumns() {
  const int hidden = settings_.hiddenColumns();
  for (int c = 1; c < view_->header()->count(); ++c) view_->setColumnHidden(c, (hidden & (1 << c)) != 0);
}

void PeerHeader::showColumn(int column, bool shown) {
  if (column <= 0 || column >= view_->header()->count()) return;
  view_->setColumnHidden(column, !shown);
  int hidden = 0;
  for (int c = 1; c < view_->header()->count(); ++c) {
    if (view_->isColumnHidden(c)) hidden |= 1 << c;
  }
  // The choice applies for the run whether or not it is remembered.
  try {
    settings_.setHiddenColumns(hidden);
  } catch (const SettingsError& e) {
    std::cerr << "tolvexa-monitor: the shown columns were not saved: " << e.what() << std::endl;
  }
}

void PeerHeader::addEntries(QMenu* menu) {
  // One entry a column, ticked while it shows; the name column's cannot be
  // unticked, as a table without names tells nothing.
  const QAbstractItemModel* model = view_->model();
  for (int c = 0; model != nullptr && c < view_->header()->count(); ++c) {
    QAction* entry = menu->addAction(model->headerData(c, Qt::Horizontal).toString());
    entry->setCheckable(true);
    entry->setChecked(!view_->isColumnHidden(c));
    entry->setEnabled(c != 0);
    connect(entry, &QAction::toggled, this, [this, c](bool shown) { showColumn(c, shown); });
  }
  if (!menu->isEmpty()) menu->addSeparator();
  connect(menu->addAction(tr("调整列宽以适应内容")), &QAction::triggered, this, &PeerHeader::fitAll);
}

void PeerHeader::showMenu(const QPoint& globalAt) {
  auto* menu = new QMenu(view_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  addEntries(menu);
  menu->popup(globalAt);
}

}  // namespace ui_statview

#include "peer_header.h"

#include <algorithm>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

namespace ui_statview {
namespace {

// About 40 Latin letters, or 20 CJK characters: enough for most device
// names and every address, while six columns still fit a usual window.
constexpr int kMaximumChars = 40;

}  // namespace

PeerHeader::PeerHeader(QTreeView* view) : QObject(view), view_(view) {
  QHeaderView* header = view->header();
  // The view itself sizes a column to its content when a divider is
  // double-clicked (connected first, so it runs first); the bound applies
  // after it.
  connect(header, &QHeaderView::sectionHandleDoubleClicked, this, &PeerHeader::fit);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QWidget::customContextMenuRequested, this, &PeerHeader::showMenu);
}

int PeerHeader::maximumWidth() const {
  return view_->fontMetrics().averageCharWidth() * kMaximumChars;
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

void PeerHeader::showMenu(const QPoint& at) {
  auto* menu = new QMenu(view_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(tr("调整列宽以适应内容")), &QAction::triggered, this, &PeerHeader::fitAll);
  menu->popup(view_->header()->mapToGlobal(at));
}

}  // namespace ui_statview

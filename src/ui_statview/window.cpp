// Construction of the monitor window and its search field.
#include "ui_statview.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRegExp>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace ui_statview {
namespace {

constexpr int kRefreshIntervalMs = 2000;

}  // namespace

Window::Window(netcat::JsonUDP& client) : client_(client) {
  // All search and sort state lives in the proxy, so it outlives the table
  // model that every refresh replaces.
  clientModel = new QSortFilterProxyModel(this);
  clientModel->setDynamicSortFilter(true);
  clientModel->setFilterKeyColumn(-1);

  clientGroupBox = new QGroupBox(QStringLiteral("tolvex网络客户端列表(不包括本机)"), this);

  clientView = new QTreeView(clientGroupBox);
  clientView->setRootIsDecorated(false);
  clientView->setAlternatingRowColors(true);
  clientView->setModel(clientModel);
  clientView->setSortingEnabled(true);

  filterPatternLineEdit = new QLineEdit(clientGroupBox);
  filterPatternLabel = new QLabel(QStringLiteral("&搜索:"), clientGroupBox);
  filterPatternLabel->setBuddy(filterPatternLineEdit);

  connect(filterPatternLineEdit, &QLineEdit::textChanged, this, &Window::filterRegExpChanged);

  auto* clientLayout = new QGridLayout;
  clientLayout->addWidget(clientView, 0, 0, 1, 3);
  clientLayout->addWidget(filterPatternLabel, 1, 0);
  clientLayout->addWidget(filterPatternLineEdit, 1, 1, 1, 2);
  clientGroupBox->setLayout(clientLayout);

  // The first refresh comes one interval after start-up, never during it.
  updateTimer = new QTimer(this);
  connect(updateTimer, &QTimer::timeout, this, &Window::updateClientModel);
  updateTimer->start(kRefreshIntervalMs);

  auto* mainLayout = new QVBoxLayout;
  mainLayout->addWidget(clientGroupBox);
  setLayout(mainLayout);

  // Looked up in the working directory only; a missing file leaves the
  // icon empty and the platform's default shows.
  QIcon icon;
  icon.addFile(QStringLiteral("tolvexa.ico"), QSize(), QIcon::Normal, QIcon::Off);
  setWindowIcon(icon);

  setWindowTitle(QStringLiteral("Tolvexa Device Monitor"));
  resize(900, 450);

  // Recorded on the header and the proxy now; the indicator appears on
  // column 1 once the first refresh gives the header its sections.
  clientView->sortByColumn(1, Qt::AscendingOrder);
  filterPatternLineEdit->setText(QString());
}

void Window::filterRegExpChanged() {
  // An invalid pattern matches nothing, so no row shows until it is fixed.
  const QRegExp regExp(filterPatternLineEdit->text(), Qt::CaseInsensitive, QRegExp::RegExp);
  clientModel->setFilterRegExp(regExp);
}

}  // namespace ui_statview

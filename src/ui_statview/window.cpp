// Construction of the monitor window and its search field.
#include "ui_statview.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRegExp>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "peer_fetch.h"
#include "peer_model.h"
#include "peer_proxy.h"
#include "peer_search.h"
#include "status_line.h"
#include "table_copy.h"

namespace ui_statview {
namespace {

constexpr int kRefreshIntervalMs = 2000;

}  // namespace

Window::Window(netcat::JsonUDP& client)
    : client_(client),
      edgeName_(QStringLiteral("%1:%2").arg(QString::fromStdString(client.address)).arg(client.port)),
      startedAt_(QDateTime::currentDateTime()) {
  // All search and sort state lives in the proxy, so it outlives the table
  // model that every refresh replaces.
  clientModel = new PeerProxy(this);
  clientModel->setDynamicSortFilter(true);
  clientModel->setFilterKeyColumn(-1);

  clientGroupBox = new QGroupBox(tr("tolvex网络客户端列表(不包括本机)"), this);

  clientView = new QTreeView(clientGroupBox);
  clientView->setRootIsDecorated(false);
  clientView->setAlternatingRowColors(true);
  // Every row is one line of text in one font (cells hold no line breaks),
  // so the view may take one row's height for all: laying out 10,000 rows
  // then asks for one size instead of 10,000.
  clientView->setUniformRowHeights(true);
  clientView->setModel(clientModel);
  clientView->setSortingEnabled(true);
  clientView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  new TableCopy(clientView);
  livePalette_ = clientView->palette();

  filterPatternLineEdit = new QLineEdit(clientGroupBox);
  filterPatternLabel = new QLabel(tr("&搜索:"), clientGroupBox);
  filterPatternLabel->setBuddy(filterPatternLineEdit);

  search_ = new PeerSearch(this);
  connect(search_, &PeerSearch::finished, this, &Window::searchFinished);
  searchingQuietly_ = new QTimer(this);
  searchingQuietly_->setSingleShot(true);
  searchingQuietly_->setInterval(150);
  connect(searchingQuietly_, &QTimer::timeout, this, &Window::updateStatusLine);
  connect(filterPatternLineEdit, &QLineEdit::textChanged, this, &Window::filterRegExpChanged);

  statusLabel = new StatusLine(clientGroupBox);
  // The counts follow the search as well as the refreshes.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(clientModel, signal, this, &Window::updateStatusLine);
  }
  connect(clientModel, &QAbstractItemModel::modelReset, this, &Window::updateStatusLine);
  connect(clientModel, &QAbstractItemModel::layoutChanged, this, &Window::updateStatusLine);

  auto* clientLayout = new QGridLayout;
  clientLayout->addWidget(clientView, 0, 0, 1, 3);
  clientLayout->addWidget(filterPatternLabel, 1, 0);
  clientLayout->addWidget(filterPatternLineEdit, 1, 1, 1, 2);
  clientLayout->addWidget(statusLabel, 2, 0, 1, 3);
  // The label's column keeps the label's own width; the field takes the
  // rest.
  clientLayout->setColumnStretch(0, 0);
  clientLayout->setColumnStretch(1, 1);
  clientLayout->setColumnStretch(2, 1);
  clientGroupBox->setLayout(clientLayout);

  fetch_ = new PeerFetch(client_, this);
  connect(fetch_, &PeerFetch::ready, this, &Window::installFetched);

  // The first refresh comes one interval after start-up, never during it.
  updateTimer = new QTimer(this);
  connect(updateTimer, &QTimer::timeout, this, &Window::startRefresh);
  updateTimer->start(kRefreshIntervalMs);

  auto* mainLayout = new QVBoxLayout;
  mainLayout->addWidget(clientGroupBox);
  setLayout(mainLayout);

  // Looked up in the working directory only; a missing file leaves the
  // icon empty and the platform's default shows.
  QIcon icon;
  icon.addFile(QStringLiteral("tolvexa.ico"), QSize(), QIcon::Normal, QIcon::Off);
  setWindowIcon(icon);

  setWindowTitle(tr("Tolvexa Device Monitor"));
  resize(900, 450);

  // Recorded on the header and the proxy now; the indicator appears on
  // column 1 once the first refresh gives the header its sections.
  clientView->sortByColumn(1, Qt::AscendingOrder);
  filterPatternLineEdit->setText(QString());
  updateStatusLine();
}

// The fetch and the search (children) are destroyed after this body: the
// fetch cancels the fetch that is out and waits for its thread, the search
// abandons its matching and waits for its threads; neither touches
// anything of the window's.
Window::~Window() = default;

}  // namespace ui_statview

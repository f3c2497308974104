// Construction of the monitor window and its search field.
#include "ui_statview.h"

#include <functional>
#include <iostream>

#include <QAction>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "first_geometry.h"
#include "key_store.h"
#include "monitor_settings.h"
#include "peer_details.h"
#include "peer_fetch.h"
#include "peer_header.h"
#include "peer_model.h"
#include "peer_proxy.h"
#include "peer_search.h"
#include "settings_dialog.h"
#include "settings_file.h"
#include "status_line.h"
#include "supernodes.h"
#include "table_copy.h"

namespace ui_statview {
namespace {

constexpr int kRefreshIntervalMs = 2000;

}  // namespace

Window::Window(netcat::JsonUDP& client, const WindowStart& start)
    : client_(client),
      port_(client.port),
      key_(client.key),
      settings_(std::make_unique<MonitorSettings>()),
      startedAt_(QDateTime::currentDateTimeUtc()) {
  keys_ = new KeyStore(this);
  // The one table, for the window's life; all search and sort state lives
  // in the proxy.
  table_ = new PeerTableModel(this);
  auto* proxy = new PeerProxy(this);
  clientModel = proxy;
  if (start.remembered) {
    ownsTarget_ = true;
    port_ = start.port.value_or(settings_->port());
    key_ = start.key;
    proxy->setOnlineThreshold(settings_->onlineSeconds());
    // The password given for the run wins over the remembered one, which
    // may come after the first refresh: the keychain answers when it can.
    if (!start.key) {
      connect(keys_, &KeyStore::found, this, [this](const QString& key) {
        if (!key_) key_ = key.toStdString();
      });
    }
    keys_->load();
  }
  edgeName_ = QStringLiteral("%1:%2").arg(QString::fromStdString(client.address)).arg(port_);
  clientModel->setDynamicSortFilter(true);
  clientModel->setFilterKeyColumn(-1);
  proxy->setTable(table_);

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
  auto* copy = new TableCopy(clientView);
  header_ = new PeerHeader(clientView, *settings_);
  // The table's own menu carries the header's entries too: the header
  // takes no focus, and this is how the keyboard reaches them.
  connect(copy, &TableCopy::menuOpening, header_, [this](QMenu* menu) {
    if (!menu->isEmpty()) menu->addSeparator();
    header_->addEntries(menu);
  });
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
  fadeTimer_ = new QTimer(this);
  fadeTimer_->setInterval(100);
  connect(fadeTimer_, &QTimer::timeout, this, [this] {
    if (table_->freshness() <= 0) fadeTimer_->stop();
    clientView->viewport()->update();
  });

  statusLabel = new StatusLine(clientGroupBox);
  // The counts follow the search as well as the refreshes.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(clientModel, signal, this, &Window::updateStatusLine);
  }
  connect(clientModel, &QAbstractItemModel::modelReset, this, &Window::updateStatusLine);
  connect(clientModel, &QAbstractItemModel::layoutChanged, this, &Window::updateStatusLine);

  auto* clientLayout = new QGridLayout;
  clientLayout->addWidget(clientView, 0, 0, 1, 4);
  clientLayout->addWidget(filterPatternLabel, 1, 0);
  clientLayout->addWidget(filterPatternLineEdit, 1, 1, 1, 2);
  settingsButton = new QPushButton(tr("设置…"), clientGroupBox);
  clientLayout->addWidget(settingsButton, 1, 3);
  clientLayout->addWidget(statusLabel, 2, 0, 1, 4);
  // The label's column keeps the label's own width; the field takes the
  // rest.
  clientLayout->setColumnStretch(0, 0);
  clientLayout->setColumnStretch(1, 1);
  clientLayout->setColumnStretch(2, 1);
  clientLayout->setColumnStretch(3, 0);
  clientGroupBox->setLayout(clientLayout);

  settingsAction = new QAction(tr("设置…"), this);
  settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  settingsAction->setShortcutContext(Qt::WindowShortcut);
  addAction(settingsAction);
  connect(settingsAction, &QAction::triggered, this, &Window::openSettings);
  connect(settingsButton, &QPushButton::clicked, settingsAction, &QAction::trigger);
  settingsButton->setToolTip(tr("端口、管理密码和在线阈值 (Ctrl+,)"));

  // Ctrl+F (the platform's Find key) reaches the search field in every
  // language: the label's mnemonic falls on 搜 in the Chinese window, which
  // no Alt key types. What the field holds is selected, to be typed over.
  auto* findAction = new QAction(this);
  findAction->setShortcut(QKeySequence::Find);
  findAction->setShortcutContext(Qt::WindowShortcut);
  addAction(findAction);
  connect(findAction, &QAction::triggered, this, [this] {
    filterPatternLineEdit->setFocus(Qt::ShortcutFocusReason);
    filterPatternLineEdit->selectAll();
  });
  // Escape in the field ends the search: every row shows again.
  auto* clearAction = new QAction(filterPatternLineEdit);
  clearAction->setShortcut(QKeySequence(Qt::Key_Escape));
  clearAction->setShortcutContext(Qt::WidgetShortcut);
  filterPatternLineEdit->addAction(clearAction);
  connect(clearAction, &QAction::triggered, filterPatternLineEdit, &QLineEdit::clear);
  // A row's details open on a double-click or on Enter; the cells are not
  // edited (the next refresh would throw an edit away).
  clientView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const auto openDetails = [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    const QString mac = index.siblingAtColumn(kMacColumn).data().toString();
    for (PeerDetails* open : findChildren<PeerDetails*>()) {
      if (open->mac() == mac) {
        open->raise();
        open->activateWindow();
        return;
      }
    }
    std::vector<std::pair<QString, QString>> cells;
    const QStringList headers = peerHeaderLabels();
    for (int c = 0; c < kPeerColumns; ++c) {
      cells.emplace_back(headers.at(c), index.siblingAtColumn(c).data().toString());
    }
    auto* details = new PeerDetails(mac, cells, this);
    details->setAttribute(Qt::WA_DeleteOnClose);
    details->show();
    // The edge's own members come with a refresh, asked for now.
    if (!fetch_->busy()) startRefresh();
  };
  connect(clientView, &QAbstractItemView::doubleClicked, this, openDetails);
  auto* detailsAction = new QAction(clientView);
  detailsAction->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  detailsAction->setShortcutContext(Qt::WidgetShortcut);
  clientView->addAction(detailsAction);
  connect(detailsAction, &QAction::triggered, this,
          [this, openDetails] { openDetails(clientView->currentIndex()); });
  // Above the table, so the peer list keeps all its rows.
  supernodeLabel = new SupernodeLine(this);
  // Tab goes as the eye reads: the supernode line, the table, the field,
  // the button.
  setTabOrder(supernodeLabel, clientView);
  setTabOrder(clientView, filterPatternLineEdit);
  setTabOrder(filterPatternLineEdit, settingsButton);

  fetch_ = new PeerFetch(client_, this);
  connect(fetch_, &PeerFetch::ready, this, &Window::installFetched);

  // For screen readers: what each part is and does. The two lines' names
  // are their whole texts, kept up to date by the lines themselves.
  clientView->setAccessibleName(tr("客户端列表"));
  clientView->setAccessibleDescription(tr("本机边缘节点的客户端，每 2 秒刷新；名称一栏说明是否在线"));
  filterPatternLineEdit->setAccessibleName(tr("搜索"));
  filterPatternLineEdit->setAccessibleDescription(tr("按正则表达式筛选客户端列表，不区分大小写"));
  settingsButton->setAccessibleName(tr("设置"));
  settingsButton->setAccessibleDescription(tr("端口、管理密码和在线阈值 (Ctrl+,)"));
  supernodeLabel->setAccessibleDescription(tr("正在使用的超级节点；右键单击可查看全部"));
  statusLabel->setAccessibleDescription(tr("列表的客户端数、在线数和更新时间，或刷新失败的原因"));

  // The first refresh comes one interval after start-up, never during it.
  updateTimer = new QTimer(this);
  connect(updateTimer, &QTimer::timeout, this, &Window::startRefresh);
  updateTimer->start(kRefreshIntervalMs);

  auto* mainLayout = new QVBoxLayout;
  mainLayout->addWidget(supernodeLabel);
  mainLayout->addWidget(clientGroupBox);
  setLayout(mainLayout);

  // Looked up in the working directory only; a missing file leaves the
  // icon empty and the platform's default shows.
  QIcon icon;
  icon.addFile(QStringLiteral("tolvexa.ico"), QSize(), QIcon::Normal, QIcon::Off);
  setWindowIcon(icon);

  setWindowTitle(tr("Tolvexa Device Monitor"));
  // 900×450 where the screen has room; a title bar and borders of about
  // this size are left free around it until the window manager tells the
  // real ones.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(firstGeometry(QSize(900, 450), screen->availableGeometry(), QMargins(8, 32, 8, 8)));
  } else {
    resize(900, 450);
  }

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

void Window::openSettings() {
  // One dialog at a time: the shortcut raises the open one.
  if (auto* open = findChild<SettingsDialog*>()) {
    open->raise();
    open->activateWindow();
    return;
  }
  SettingsValues values;
  const std::optional<PeerFetchTarget> chosen = target();
  values.port = chosen ? chosen->port : client_.port;
  const std::optional<std::string>& key = chosen ? chosen->key : client_.key;
  values.key = key ? QString::fromStdString(*key) : QString();
  values.onlineSeconds = static_cast<PeerProxy*>(clientModel)->onlineThreshold();
  auto* dialog = new SettingsDialog(values, *keys_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A value that could not be remembered is told in the dialog, which
  // then stays open.
  connect(dialog, &SettingsDialog::applied, this, [this, dialog](const SettingsValues& v) {
    const QString failure = applySettings(v);
    if (!failure.isEmpty()) dialog->saveFailed(failure);
  });
  dialog->open();
}

QString Window::applySettings(const SettingsValues& values) {
  // From now on the window says where the fetch asks.
  if (!ownsTarget_) {
    ownsTarget_ = true;
    port_ = client_.port;
    key_ = client_.key;
  }
  // A value applies for the run whether or not it is remembered; a save
  // that failed is tried again at the next confirmation.
  QStringList failures;
  const auto save = [&failures](bool& unsaved, const std::function<void()>& store) {
    try {
      store();
      unsaved = false;
    } catch (const SettingsError& e) {
      unsaved = true;
      std::cerr << "tolvexa-monitor: the setting was applied but not saved: " << e.what()
                << std::endl;
      failures << QString::fromUtf8(e.what());
    }
  };
  // Only what changed is remembered: a port or password the command line
  // gave for this run is not saved by a dialog merely confirmed.
  if (values.port != port_ || portUnsaved_) {
    port_ = values.port;
    save(portUnsaved_, [this] { settings_->setPort(port_); });
    edgeName_ = QStringLiteral("%1:%2").arg(QString::fromStdString(client_.address)).arg(port_);
  }
  const QString oldKey = key_ ? QString::fromStdString(*key_) : QString();
  if (values.key != oldKey) {
    key_ = values.key.isEmpty() ? std::nullopt : std::optional<std::string>(values.key.toStdString());
    keys_->save(values.key);
  }
  auto* proxy = static_cast<PeerProxy*>(clientModel);
  if (values.onlineSeconds != proxy->onlineThreshold() || onlineUnsaved_) {
    proxy->setOnlineThreshold(values.onlineSeconds);
    save(onlineUnsaved_, [this, &values] { settings_->setOnlineSeconds(values.onlineSeconds); });
  }
  // The next refresh starts now, from the new edge or with the new
  // password, rather than at the next tick.
  updateStatusLine();
  if (!fetch_->busy()) startRefresh();
  return failures.join(QLatin1Char('\n'));
}

}  // namespace ui_statview

#include "supernodes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QStringList>
#include <QTreeView>
#include <QVBoxLayout>

#include "edge_age.h"
#include "netcat/row.h"
#include "peer_proxy.h"
#include "supernode_model.h"

namespace ui_statview {
namespace {

// A count as a text's plural takes it. The texts show it through
// QLocale().toString(), with the digit groups of the window's locale
// ("9,990").
int countOf(std::size_t n) { return static_cast<int>(qMin<std::size_t>(n, INT_MAX)); }

QString memberText(const simdjson::dom::object& row, const char* name) {
  simdjson::dom::element value;
  if (!netcat::find_member(row, name, value) || value.is_null()) return QString();
  return QString::fromStdString(netcat::value_text(value));
}

// Whole seconds of a number member, when it is one and fits; nothing
// otherwise.
std::optional<qint64> seconds(const simdjson::dom::object& row, const char* name) {
  simdjson::dom::element value;
  if (!netcat::find_member(row, name, value)) return std::nullopt;
  double s = 0;
  if (value.is_int64()) return static_cast<qint64>(value.get_int64().value());
  if (value.is_uint64()) {
    const auto u = value.get_uint64().value();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(u);
  }
  if (!value.is_double()) return std::nullopt;
  s = value.get_double().value();
  // 2^62 s is far beyond any time or uptime, and converts exactly.
  if (!(std::fabs(s) < 4611686018427387904.0)) return std::nullopt;
  return static_cast<qint64>(std::floor(s));
}

SupernodeRow supernodeRow(const simdjson::dom::object& row) {
  SupernodeRow node;
  node.version = memberText(row, "version");
  node.macaddr = memberText(row, "macaddr");
  node.sockaddr = memberText(row, "sockaddr");
  simdjson::dom::element current;
  if (netcat::find_member(row, "current", current) && current.is_number()) {
    node.current = current.get_double().value() != 0;
  }
  node.uptime = seconds(row, "uptime");
  if (node.uptime && *node.uptime < 0) node.uptime.reset();
  if (!node.uptime) node.uptimeText = memberText(row, "uptime");
  node.lastSeen = seconds(row, "last_seen");
  return node;
}

// The one in use and the first others, as a small table, and how many
// more there are.
QString tooltipOf(const std::vector<SupernodeRow>& rows) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // A tooltip wraps its rich text at a width of its own choosing: the
  // cells are kept whole, so that an address, a MAC or an uptime reads on
  // one line and the table takes the width it needs.
  QString tip = QStringLiteral("<table cellspacing=\"4\" style=\"white-space:nowrap\"><tr><th></th><th>%1</th><th>%2</th><th>%3</th>"
                               "<th>%4</th><th>%5</th></tr>")
                    .arg(SupernodeLine::tr("地址"), SupernodeLine::tr("版本"),
                         SupernodeLine::tr("mac地址"), SupernodeLine::tr("已运行"),
                         SupernodeLine::tr("最近活动"));
  const auto add = [&](const SupernodeRow& n) {
    tip += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
               .arg(n.current ? SupernodeLine::tr("当前") : QString(), n.sockaddr.toHtmlEscaped(),
                    n.version.toHtmlEscaped(), n.macaddr.toHtmlEscaped(),
                    uptimeText(n).toHtmlEscaped(), lastSeenText(n, now).toHtmlEscaped());
  };
  std::size_t shown = 0;
  const auto current = std::find_if(rows.begin(), rows.end(),
                                    [](const SupernodeRow& n) { return n.current; });
  if (current != rows.end()) {
    add(*current);
    ++shown;
  }
  for (auto n = rows.begin(); n != rows.end() && shown < SupernodeLine::kTooltipRows; ++n) {
    if (n == current) continue;
    add(*n);
    ++shown;
  }
  tip += QStringLiteral("</table>");
  if (shown < rows.size()) {
    const int more = countOf(rows.size() - shown);
    tip += QStringLiteral("<p>%1</p>")
               .arg(SupernodeLine::tr("另有 %1 个（右键单击此行可查看全部）", nullptr, more)
                        .arg(QLocale().toString(more)));
  }
  return tip;
}

}  // namespace

std::vector<SupernodeRow> readSupernodes(netcat::JsonUDP& client) {
  std::vector<SupernodeRow> rows;
  const netcat::CallOutcome outcome = client.read(
      "supernodes", [&](const simdjson::dom::object& row) { rows.push_back(supernodeRow(row)); },
      [&] { rows.clear(); });
  if (outcome.subscribed) {
    throw netcat::ProtocolError("the edge answered the supernode list with a subscription");
  }
  return rows;
}

QString uptimeText(const SupernodeRow& node) {
  return node.uptime ? durationText(*node.uptime) : node.uptimeText;
}

QString lastSeenText(const SupernodeRow& node, qint64 now) {
  if (!node.lastSeen) return QString();
  const std::optional<qint64> age = secondsSince(*node.lastSeen, now);
  return age ? ageText(*age) : QString();
}

QString durationText(qint64 seconds) {
  // Whole phrases, so that a translation gives each unit its plural forms.
  struct Unit {
    qint64 seconds;
    const char* text;
  };
  static const Unit units[] = {
      {86400, QT_TRANSLATE_N_NOOP("ui_statview::SupernodeLine", "%n 天")},
      {3600, QT_TRANSLATE_N_NOOP("ui_statview::SupernodeLine", "%n 小时")},
      {60, QT_TRANSLATE_N_NOOP("ui_statview::SupernodeLine", "%n 分钟")},
      {1, QT_TRANSLATE_N_NOOP("ui_statview::SupernodeLine", "%n 秒")},
  };
  const auto amount = [](const Unit& unit, qint64 n) {
    return SupernodeLine::tr(unit.text, nullptr, static_cast<int>(qMin<qint64>(n, INT_MAX)));
  };
  if (seconds < 60) return amount(units[3], qMax<qint64>(seconds, 0));
  for (int i = 0; i < 3; ++i) {
    if (seconds < units[i].seconds) continue;
    const qint64 rest = (seconds % units[i].seconds) / units[i + 1].seconds;
    const QString whole = amount(units[i], seconds / units[i].seconds);
    if (rest == 0) return whole;
    return SupernodeLine::tr("%1 %2", "a duration's two largest units")
        .arg(whole, amount(units[i + 1], rest));
  }
  return QString();
}

SupernodeLine::SupernodeLine(QWidget* parent) : ElidedLine(parent) {
  setLine(tr("超级节点：正在读取…"), false);
  // Reached by Tab, so that its menu (every supernode, copying the line)
  // opens from the keyboard too: the menu key or Shift+F10.
  setFocusPolicy(Qt::TabFocus);
}

void SupernodeLine::showRows(const std::vector<SupernodeRow>& rows) {
  const SupernodeRow* current = nullptr;
  for (const SupernodeRow& n : rows) {
    if (n.current) {
      current = &n;
      break;
    }
  }
  if (current == nullptr) {
    setLine(rows.empty() ? tr("超级节点：没有超级节点应答（边缘节点未知任何超级节点）")
                         : tr("超级节点：没有超级节点应答（已知 %1 个）", nullptr, countOf(rows.size()))
                               .arg(QLocale().toString(countOf(rows.size()))),
            true);
  } else {
    QString line = tr("超级节点：%1（版本 %2，已运行 %3）")
                       .arg(current->sockaddr, current->version, uptimeText(*current));
    if (rows.size() > 1) {
      line += tr("，另有 %1 个备用", nullptr, countOf(rows.size() - 1))
                  .arg(QLocale().toString(countOf(rows.size() - 1)));
    }
    setLine(line, false);
  }
  setToolTip(rows.empty() ? QString() : tooltipOf(rows));
  rows_ = rows;
  if (model_) model_->setRows(rows_, QDateTime::currentSecsSinceEpoch());
}

void SupernodeLine::showAll() {
  if (dialog_) {
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  auto* dialog = new QDialog(this, Qt::Window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(tr("全部超级节点"));
  model_ = new SupernodeModel(dialog);
  model_->setRows(rows_, QDateTime::currentSecsSinceEpoch());
  auto* view = new QTreeView(dialog);
  view->setRootIsDecorated(false);
  view->setAlternatingRowColors(true);
  // One line of text per row: the view asks one row's height for all.
  view->setUniformRowHeights(true);
  view->setModel(model_);
  // Widths for the texts an edge sends; set, not measured, so that the
  // dialog opens at once whatever the count.
  const int widths[] = {48, 190, 80, 150, 130};
  for (int c = 0; c < static_cast<int>(std::size(widths)); ++c) view->setColumnWidth(c, widths[c]);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(view);
  dialog_ = dialog;
  dialog->resize(760, 400);
  dialog->show();
}

SupernodeModel* SupernodeLine::allModel() const { return model_; }

void SupernodeLine::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* all = menu->addAction(
      tr("全部超级节点（%1 个）…", nullptr, countOf(rows_.size()))
          .arg(QLocale().toString(countOf(rows_.size()))),
      this, &SupernodeLine::showAll);
  all->setEnabled(!rows_.empty());
  const QString line = fullText();
  menu->addAction(tr("复制此行"), [line] { QGuiApplication::clipboard()->setText(line); });
  menu->popup(event->globalPos());
}

void SupernodeLine::showFailure(const FailureText& failure) {
  rows_.clear();
  if (model_) model_->setRows({}, QDateTime::currentSecsSinceEpoch());
  setLine(tr("超级节点：未能读取：%1").arg(failure.cause), true);
  setToolTip(QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>")
                 .arg(failure.message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
}

}  // namespace ui_statview

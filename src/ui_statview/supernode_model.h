// Every supernode of the latest answer as a table, for the dialog the
// supernode line opens. Cells are worked out as the view asks for them,
// so that ten thousand supernodes cost only the rows on screen.
#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "supernodes.h"

namespace ui_statview {

class SupernodeModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kCurrent, kAddress, kVersion, kMac, kUptime, kLastSeen, kColumns };

  explicit SupernodeModel(QObject* parent = nullptr);

  // The rows of an answer, with the time their ages are counted from.
  void setRows(std::vector<SupernodeRow> rows, qint64 now);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<SupernodeRow> rows_;
  qint64 now_ = 0;
};

}  // namespace ui_statview

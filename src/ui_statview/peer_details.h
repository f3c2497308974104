// A peer's details: every member the edge sent for it, in the edge's order,
// unknown ones included; times as local time and age. The dialog follows
// its peer (by MAC) through the refreshes and says when it is gone.
#pragma once

#include <utility>
#include <vector>

#include <QDialog>
#include <QString>

class QLabel;
class QTreeWidget;

namespace ui_statview {

class PeerDetails : public QDialog {
  Q_OBJECT

 public:
  // The peer's six cells (header, text) show at once; its other members
  // come with the next refresh.
  PeerDetails(const QString& mac, const std::vector<std::pair<QString, QString>>& cells,
              QWidget* parent);

  const QString& mac() const { return mac_; }
  // Whether the fetch out was asked for this peer's members.
  bool asked() const { return asked_; }
  void setAsked(bool asked) { asked_ = asked; }
  // From a refresh: the members as the edge sent them (each one safe
  // line), or that the answer held the peer no more.
  void showMembers(const std::vector<std::pair<QString, QString>>& members);
  void peerGone();
  // What the copy button puts on the clipboard: "name: value" lines.
  QString text() const;

  // Longer values are cut to this many characters, the cut said.
  static constexpr int kMaximumChars = 2000;

  QTreeWidget* members;
  QLabel* state;

 private:
  void fill(const std::vector<std::pair<QString, QString>>& rows);

  QString mac_;
  bool asked_ = false;
};

}  // namespace ui_statview

// The line under the search field that says what the table shows: how many
// peers, when they were fetched, or since when and why the list has not
// been updated.
#pragma once

#include <QDateTime>
#include <QLabel>
#include <QString>

namespace ui_statview {

class StatusLine : public QLabel {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent = nullptr);

  // Before the first answer from the edge at edge ("127.0.0.1:5644").
  void showWaiting(const QString& edge);
  // The list of the last successful refresh, at updated: shown of total
  // peers (the search hides the others).
  void showListed(int shown, int total, const QDateTime& updated);
  // The last refresh failed with why; the list on screen is the one of
  // updated. Stands out in red.
  void showStale(int shown, int total, const QDateTime& updated, const QString& why);
  // No refresh has succeeded since since; the latest failed with why.
  void showNoAnswer(const QString& edge, const QDateTime& since, const QString& why);

  // The whole text; the label shows it cut to its width.
  const QString& fullText() const { return full_; }
  bool isWarning() const { return warning_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setLine(const QString& text, bool warning);
  void elide();

  QString full_;
  bool warning_ = false;
};

}  // namespace ui_statview

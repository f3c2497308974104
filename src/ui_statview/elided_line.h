// A line of text in a label that keeps the window's width: it holds the
// whole text and shows it cut to the width it is given, in red while it
// warns. The status line and the supernode line are such lines.
#pragma once

#include <QLabel>
#include <QString>

namespace ui_statview {

class ElidedLine : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLine(QWidget* parent = nullptr);

  // The whole line; the label shows it cut to its width if it must.
  const QString& fullText() const { return full_; }
  // Drawn in red.
  bool isWarning() const { return warning_; }

 protected:
  void setLine(const QString& line, bool warning);
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();

  QString full_;
  bool warning_ = false;
};

}  // namespace ui_statview

#pragma once
// The Devices window's log: read-only lines that follow the last one while it is in
// view. QPlainTextEdit follows only while its last line is inside the view, so a view
// made shorter (the chart shown again) left the last line below it and the log stopped
// following; a log at its end before a resize stays at its end after it.

#include <QPlainTextEdit>

class LogView : public QPlainTextEdit {
 public:
  explicit LogView(QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool atEnd() const;
};

#include "LogView.h"

#include <QScrollBar>

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) { setReadOnly(true); }

void LogView::resizeEvent(QResizeEvent* event) {
  const bool following = atEnd();
  QPlainTextEdit::resizeEvent(event);
  if (following) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool LogView::atEnd() const { return verticalScrollBar()->value() == verticalScrollBar()->maximum(); }

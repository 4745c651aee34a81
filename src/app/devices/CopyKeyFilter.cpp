#include "CopyKeyFilter.h"

#include <QKeyEvent>

bool CopyKeyFilter::eventFilter(QObject*, QEvent* event) {
  const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
  if (!isKey || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
  if (event->type() == QEvent::KeyPress) copy_();
  event->accept();
  return true;
}

#include "CopyKeyFilter.h"

#include <QEvent>
#include <QKeyEvent>

CopyKeyFilter::CopyKeyFilter(QObject* parent, std::function<void()> copy)
    : QObject(parent), copy_(std::move(copy)) {}

bool CopyKeyFilter::eventFilter(QObject*, QEvent* event) {
  const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
  if (!isKey || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
  if (event->type() == QEvent::KeyPress) copy_();
  event->accept();
  return true;
}

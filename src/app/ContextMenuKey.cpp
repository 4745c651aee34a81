#include "ContextMenuKey.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QWidget>

namespace {

// Where the menu goes: the current item of a view (in its viewport, as the view expects),
// the text cursor of an edit box, or else the middle of the widget.
QPoint menuPosition(QWidget* widget) {
  if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
    const QRect item = view->visualRect(view->currentIndex());
    return item.isValid() ? item.center() : view->viewport()->rect().center();
  }
  const QRect cursor = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  return cursor.isValid() ? cursor.center() : widget->rect().center();
}

// The context-menu event the Menu key would send, at the cursor or the current item.
void openContextMenu(QWidget* widget) {
  const QPoint at = menuPosition(widget);
  QWidget* origin = widget;
  if (auto* view = qobject_cast<QAbstractItemView*>(widget)) origin = view->viewport();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, at, origin->mapToGlobal(at));
  QApplication::sendEvent(widget, &event);
}

}  // namespace

ContextMenuKey::ContextMenuKey(QWidget* window) : QObject(window), window_(window) {
  auto* action = new QAction(this);
  action->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
  action->setShortcutContext(Qt::WindowShortcut);
  window_->addAction(action);
  connect(action, &QAction::triggered, this, [this] {
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() == window_) openContextMenu(focused);
  });
}

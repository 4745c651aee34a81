/*
 * Sets itself as event filter on the menu bar and on every submenu, and watches submenus added
 * later through ActionAdded events. When F1 reaches a watched widget with an item highlighted, it
 * first claims the ShortcutOverride event so that no window shortcut takes the key. On the
 * KeyPress that follows, it reads the item's context, closes the menus and then calls the request.
 */
#include "MenuHelpKey.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

bool isHelpKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  // The keypad modifier is ignored; any other modifier, as in Shift+F1, leaves the key alone.
  return key->key() == Qt::Key_F1 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

MenuHelpKey::MenuHelpKey(QMenuBar* menuBar, HelpRequest onHelp)
    : QObject(menuBar), menuBar_(menuBar), onHelp_(std::move(onHelp)) {
  watch(menuBar_);
}

int MenuHelpKey::helpContextOf(const QAction* action) {
  // An action without the property yields an invalid QVariant, whose toInt is 0; a null action
  // also gives 0.
  return action ? action->property(contextProperty).toInt() : 0;
}

void MenuHelpKey::setHelpContext(QAction* action, int context) {
  action->setProperty(contextProperty, context);
}

void MenuHelpKey::watch(QWidget* widget) {
  widget->removeEventFilter(this);  // never twice
  widget->installEventFilter(this);
  for (QAction* action : widget->actions())
    if (QMenu* menu = action->menu()) watch(menu);
}

QAction* MenuHelpKey::highlightedAction(QWidget* widget) const {
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    // An open menu with nothing highlighted yet stands for its own title.
    if (QAction* action = menu->activeAction()) return action;
    // The menu's own action carries the help context set on the item that opens it.
    return menu->menuAction();
  }
  if (auto* bar = qobject_cast<QMenuBar*>(widget)) return bar->activeAction();
  return nullptr;
}

void MenuHelpKey::closeMenus(QWidget* widget) {
  // Hide the open menu and every menu above it; the bar then lets go as well.
  for (QWidget* w = widget; auto* menu = qobject_cast<QMenu*>(w); w = w->parentWidget())
    menu->hide();
  if (widget == menuBar_ && menuBar_->activeAction()) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(menuBar_, &escape);
  }
}

bool MenuHelpKey::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  if (event->type() == QEvent::ActionAdded) {
    if (QMenu* menu = static_cast<QActionEvent*>(event)->action()->menu()) watch(menu);
    return false;
  }
  if (!isHelpKey(event)) return false;
  QAction* action = highlightedAction(widget);
  // With nothing highlighted in the bar, F1 goes on to the usual handlers.
  if (!action) return false;
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();  // F1 here is ours, not a window shortcut's
    return true;
  }
  const int context = helpContextOf(action);
  closeMenus(widget);
  if (onHelp_) onHelp_(context);
  return true;
}

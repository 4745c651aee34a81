#include "MenuBarKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>

namespace {

// The bar's keyboard mode (arrows, Enter) is there only where the style asks
// for it; ours always does, whatever the desktop's style.
class KeyboardNavigationStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

bool isKey(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      return true;
    default:
      return false;
  }
}

Qt::KeyboardModifiers modifiersOf(const QKeyEvent* key) {
  return key->modifiers() & ~Qt::KeypadModifier;
}

}  // namespace

MenuBarKeyboard::MenuBarKeyboard(QMenuBar* menuBar) : QObject(menuBar), menuBar_(menuBar) {
  auto* style = new KeyboardNavigationStyle;
  style->setParent(menuBar_);
  menuBar_->setStyle(style);
  qApp->installEventFilter(this);  // keys go to whichever widget has the focus
}

MenuBarKeyboard::~MenuBarKeyboard() { qApp->removeEventFilter(this); }

bool MenuBarKeyboard::inBarWindow(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget && menuBar_->isVisible() && widget->window() == menuBar_->window();
}

bool MenuBarKeyboard::eventFilter(QObject* watched, QEvent* event) {
  if (toggling_ || !inBarWindow(watched)) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::FocusOut:
      altAlone_ = false;
      return false;
    default:
      return isKey(event) && handleKey(event);
  }
}

// Real Alt presses never reach the bar: only the taps we pass on toggle it,
// however the system reports the modifier state of the Alt key itself.
bool MenuBarKeyboard::handleKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const bool alt = key->key() == Qt::Key_Alt;
  const bool plain = modifiersOf(key) == Qt::NoModifier;
  if (alt && (plain || modifiersOf(key) == Qt::AltModifier)) {
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) altAlone_ = true;
    if (event->type() == QEvent::KeyRelease && altAlone_) {
      altAlone_ = false;
      toggleKeyboardMode();
    }
    return true;
  }
  // Another key (a shortcut such as Alt+X may come as its override alone).
  if (event->type() != QEvent::KeyRelease) altAlone_ = false;
  if (key->key() == Qt::Key_F10 && plain) {
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();  // F10 is ours, not a window shortcut's
      return true;
    }
    if (event->type() == QEvent::KeyPress) toggleKeyboardMode();
    return true;
  }
  return false;
}

// The bar enters and leaves its keyboard mode on an Alt tap seen by its
// window (the style hint above turns that mode on).
void MenuBarKeyboard::toggleKeyboardMode() {
  toggling_ = true;
  QWidget* window = menuBar_->window();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  QCoreApplication::sendEvent(window, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &release);
  toggling_ = false;
}

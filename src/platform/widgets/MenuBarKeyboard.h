#pragma once
// Keyboard access to a window's menu bar: a lone Alt (pressed and released
// with nothing between) or F10 gives the bar the keyboard with its first item
// highlighted; arrows, Enter and Esc then work as in the bar's own keyboard
// mode, and the same key again gives the keyboard back. Alt with another key
// (Alt+X) stays a shortcut.

#include <QObject>

class QMenuBar;
class QWidget;

class MenuBarKeyboard : public QObject {
  Q_OBJECT

 public:
  // Lives as a child of the menu bar.
  explicit MenuBarKeyboard(QMenuBar* menuBar);
  ~MenuBarKeyboard() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool inBarWindow(QObject* watched) const;
  bool handleKey(QEvent* event);
  void toggleKeyboardMode();

  QMenuBar* menuBar_;
  bool altAlone_ = false;
  bool toggling_ = false;
};

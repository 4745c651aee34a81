#pragma once
// Shift+F10 opens the context menu of the focused widget of a window, as the Menu key
// does: the convention of the platform the program came from and of Linux desktops.

#include <QObject>

class QWidget;

class ContextMenuKey : public QObject {
  Q_OBJECT

 public:
  // Lives as a child of `window`.
  explicit ContextMenuKey(QWidget* window);

 private:
  QWidget* window_;
};

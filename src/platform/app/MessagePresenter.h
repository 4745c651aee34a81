#pragma once
// How a message box reaches the screen; tests answer boxes through their own.

#include <QString>

class QWidget;

// Flags and results as the program uses them.
enum MessageBoxFlags : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_SYSTEMMODAL = 0x1000,
};
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2 };

class MessagePresenter {
public:
  virtual ~MessagePresenter() = default;
  // Shows a modal box owned by `owner` and returns the pressed button.
  virtual int show(QWidget* owner, const QString& text, const QString& caption, unsigned flags) = 0;
};

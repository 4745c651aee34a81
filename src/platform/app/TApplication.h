#pragma once
// Application services: title, message boxes, the standard error box,
// message processing and sleep.

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "MessagePresenter.h"

class QWidget;

// Thrown to end a running command quietly, e.g. when the window closed under it.
struct CommandInterrupted {};

class TApplication {
public:
  TApplication();
  ~TApplication();

  // The running executable's name: folder and everything from its first "." cut,
  // the first character kept, the others lower-cased.
  const QString& Title() const { return title_; }
  static QString TitleForExecutable(const std::string& path);

  void SetMainWindow(QWidget* window) { mainWindow_ = window; }
  void SetMessagePresenter(std::unique_ptr<MessagePresenter> presenter);

  int MessageBox(const QString& text, const QString& caption, unsigned flags);
  // Error icon, OK, the title as caption; "." added after a letter, digit, ":" ...
  void ShowException(const QString& message);
  static QString StandardErrorText(const QString& message);

  // Runs a handler; an error it raises ends it and goes to the standard error box.
  void Guard(const std::function<void()>& handler);

  void ProcessMessages();
  void Sleep(int milliseconds);

private:
  QString title_;
  QWidget* mainWindow_ = nullptr;
  std::unique_ptr<MessagePresenter> presenter_;
};

// The executable as the system reports it, not argv[0].
std::string runningExecutablePath();

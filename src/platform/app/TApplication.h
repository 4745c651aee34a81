#pragma once
// Application services: title, message boxes, the standard error box,
// message processing and sleep.

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "MessagePresenter.h"

class QUrl;
class QWidget;
class THelpViewer;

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

  // The program ends once its main window has closed, whenever that happens:
  // Terminate closes the boxes and dialogs still up, and Run returns at once
  // when the window closed before it started (inside a start-up box).
  void Terminate();
  int Run();

  // The help file and our help viewer, one window reused from call to call.
  void SetHelpFile(const QString& path);
  void HelpCommand(unsigned command, const std::string& data);
  void HelpContext(int context);
  THelpViewer& HelpViewer();

  // Opens a web address with the desktop's handler; tests put their own here.
  using UrlOpener = std::function<void(const QUrl&)>;
  void SetUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
  void OpenUrl(const QUrl& url);

private:
  QString title_;
  QWidget* mainWindow_ = nullptr;
  bool terminated_ = false;
  std::unique_ptr<MessagePresenter> presenter_;
  QString helpFile_;
  std::unique_ptr<THelpViewer> helpViewer_;
  UrlOpener urlOpener_;
};

// The executable as the system reports it, not argv[0].
std::string runningExecutablePath();

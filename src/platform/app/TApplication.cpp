/*
 * Holds the program-wide services: the title taken from the running executable, message boxes sent
 * through a replaceable presenter with the main window as owner, and the error box that Guard
 * raises for exceptions that escape a handler. Terminate and Run share the terminated_ flag to
 * decide whether the event loop starts at all. The help viewer is created on the first request and
 * reused; SetHelpFile keeps the path so a viewer made later still receives it. Web addresses go
 * through a replaceable function that defaults to the desktop's handler.
 */
#include "TApplication.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "QtMessagePresenter.h"
#include "THelpViewer.h"

// On Linux /proc/self/exe links to the executable file; any error reading it gives an empty path
// and so an empty title.
std::string runningExecutablePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

TApplication::TApplication()
    : title_(TitleForExecutable(runningExecutablePath())),
      presenter_(std::make_unique<QtMessagePresenter>()),
      urlOpener_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {}

TApplication::~TApplication() = default;

QString TApplication::TitleForExecutable(const std::string& path) {
  QString name = QFileInfo(QString::fromStdString(path)).fileName();
  // Example: "/opt/tessik/TESSIK.bin" gives "TESSIK" here, then "Tessik" below; the first
  // character keeps its case.
  name = name.left(name.indexOf('.') < 0 ? name.size() : name.indexOf('.'));
  return name.left(1) + name.mid(1).toLower();
}

void TApplication::SetMessagePresenter(std::unique_ptr<MessagePresenter> presenter) {
  presenter_ = std::move(presenter);
}

int TApplication::MessageBox(const QString& text, const QString& caption, unsigned flags) {
  return presenter_->show(mainWindow_, text, caption, flags);
}

QString TApplication::StandardErrorText(const QString& message) {
  // A period is added only when the last character's code lies above '.': "Port busy" becomes
  // "Port busy.", while "Done!" or "(see log)" stay as they are, and an empty message stays empty.
  if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
  return message;
}

void TApplication::ShowException(const QString& message) {
  MessageBox(StandardErrorText(message), title_, MB_OK | MB_ICONERROR);
}

void TApplication::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const CommandInterrupted&) {
    // the command's window is gone: nothing to report
  } catch (const std::exception& e) {
    // what() is read as text in the local 8-bit encoding.
    ShowException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowException(QStringLiteral("Unknown error"));
  }
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Sleep(int milliseconds) {
  // Blocks the calling thread; no events are handled until it returns.
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Closing the boxes rather than exiting their loops: an exit outside the
// application's own loop would also end every loop started after it.
void TApplication::Terminate() {
  // Set before anything closes, so a Run called afterwards returns 0 without entering the event
  // loop.
  terminated_ = true;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && (window->isModal() || window->windowType() == Qt::Popup))
      window->close();
}

int TApplication::Run() { return terminated_ ? 0 : QApplication::exec(); }

void TApplication::SetHelpFile(const QString& path) {
  helpFile_ = path;
  if (helpViewer_) helpViewer_->setHelpFile(path);
}

// The viewer is a window of its own but does not keep the program running:
// when the last of the program's windows closes, the viewer goes with it.
THelpViewer& TApplication::HelpViewer() {
  if (!helpViewer_) {
    // The file named so far is passed on at once, as SetHelpFile only reaches a viewer that
    // already exists.
    helpViewer_ = std::make_unique<THelpViewer>();
    helpViewer_->setHelpFile(helpFile_);
    helpViewer_->setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, helpViewer_.get(),
                     &QWidget::close);
  }
  return *helpViewer_;
}

void TApplication::HelpCommand(unsigned command, const std::string& data) {
  HelpViewer().helpCommand(command, data);
}

void TApplication::HelpContext(int context) { HelpViewer().showContext(context); }

void TApplication::OpenUrl(const QUrl& url) { urlOpener_(url); }

// The Devices window watching the bus, in a process of its own so that the benchmark
// can count its processor time alone: the main window on the settings file given,
// 1-Wire -> Devices, Watch pressed in; each line the window's log gains goes to
// standard output as it comes.
//
//   watch_probe SETTINGS-FILE

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <cstdio>
#include <memory>

#include "DevicesWindow.h"
#include "ProgramState.h"
#include "RecordingPresenter.h"
#include "TApplication.h"
#include "TForm1.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: watch_probe SETTINGS-FILE\n");
    return 2;
  }
  ProgramState state;
  QApplication qtApplication(argc, argv);
  TApplication application;
  application.SetMessagePresenter(std::make_unique<RecordingPresenter>());
  TForm1 form(state, application);
  form.IniPath = argv[1];
  form.show();
  QApplication::processEvents();
  form.Devices1Click();
  DevicesWindow* window = form.Devices();
  if (!window) return 1;
  int printed = 0;
  // Each line is appended whole, as a block of its own (a short run stays far below the
  // log's limit, which would drop the first blocks).
  QObject::connect(window->Log, &QPlainTextEdit::textChanged, window, [&] {
    const QTextDocument* log = window->Log->document();
    for (; printed < log->blockCount(); ++printed)
      std::printf("%s\n", log->findBlockByNumber(printed).text().toUtf8().constData());
    std::fflush(stdout);
  });
  window->WatchButton->setChecked(true);
  return QApplication::exec();
}

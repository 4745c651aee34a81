// The program's start-up as in its entry, ending as soon as the window is
// shown with its settings loaded. Prints "shown" then.

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "ProgramState.h"
#include "TApplication.h"
#include "TForm1.h"

int main(int argc, char* argv[]) {
  ProgramState state;
  QApplication qtApplication(argc, argv);
  TApplication application;
  TForm1 form(state, application);
  form.show();  // runs FormShow: port list, settings, port
  QTimer::singleShot(0, [] {
    std::puts("shown");
    std::fflush(stdout);
    QApplication::quit();
  });
  return QApplication::exec();
}

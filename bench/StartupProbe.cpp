// The program's start-up as in its entry, ending as soon as the window has
// been painted with its settings loaded and its port open. Prints "shown" then.

#include <QApplication>

#include "ProbeReport.h"
#include "ProgramState.h"
#include "TApplication.h"
#include "TForm1.h"

int main(int argc, char* argv[]) {
  ProgramState state;
  QApplication qtApplication(argc, argv);
  TApplication application;
  application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
  TForm1 form(state, application);
  form.show();  // runs FormShow: port list, settings, port
  probe::FirstPaint report(form, probe::idleMilliseconds(argc, argv), form.ComPort1->Connected());
  return QApplication::exec();
}

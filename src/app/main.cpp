// Tessik Reader: reads 1-Wire devices through a passive adapter on a serial port.

#include <QApplication>

#include "ProgramState.h"
#include "TApplication.h"
#include "TForm1.h"
#include "TerminationSignals.h"

int main(int argc, char* argv[]) {
  ProgramState state;  // outlives the window
  QApplication qtApplication(argc, argv);
  TApplication application;
  application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
  int result = 0;
  {
    TForm1 form(state, application);
    TerminationSignals closeOnSignal([&] { application.Guard([&] { form.close(); }); });
    form.show();
    result = QApplication::exec();
  }
  state.PortName.clear();
  return result;
}

// Tessik Reader: reads 1-Wire devices through a passive adapter on a serial port.

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "CommandLine.h"
#include "DisplayCheck.h"
#include "ProgramState.h"
#include "TApplication.h"
#include "TForm1.h"
#include "TerminationSignals.h"

int main(int argc, char* argv[]) {
  const std::string name =
      argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string("Tessik");
  const CommandLine line = CommandLine::parse({argv + std::min(argc, 1), argv + argc}, name);
  switch (line.action) {
    case CommandLine::Action::Help: std::cout << CommandLine::helpText(name); return 0;
    case CommandLine::Action::Version: std::cout << CommandLine::versionText(); return 0;
    case CommandLine::Action::Misuse: std::cerr << line.misuse << '\n'; return 2;
    case CommandLine::Action::Run: break;
  }

  ProgramState state;  // outlives the window
  DisplayCheck::holdMessages(name);
  QApplication qtApplication(argc, argv);
  DisplayCheck::releaseMessages();
  TApplication application;
  application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
  int result = 0;
  {
    TForm1 form(state, application);
    TerminationSignals closeOnSignal([&] { application.Guard([&] { form.close(); }); });
    form.show();
    result = application.Run();
  }
  state.PortName.clear();
  return result;
}

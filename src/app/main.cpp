// Tessik Reader: reads 1-Wire devices through a passive adapter on a serial port.

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include <unistd.h>

#include "BusShell.h"
#include "CommandLine.h"
#include "DeviceNames.h"
#include "DisplayCheck.h"
#include "ProgramState.h"
#include "ServeMode.h"
#include "ShellStopSignals.h"
#include "StandardDescriptors.h"
#include "TApplication.h"
#include "TForm1.h"
#include "TerminationSignals.h"

namespace {

// [Main] Adapter= of Tessik.INI, unless --adapter names one.
AdapterSettings shellAdapter(const CommandLine& line, const std::string& name) {
  AdapterSettings adapter = ReadAdapterSettings(BusShell::settingsPath());
  if (line.adapter) adapter.choice = *line.adapter;
  else if (!adapter.problem.empty()) std::cerr << name << ": Tessik.INI: " << adapter.problem << '\n';
  return adapter;
}

// The shell modes: no display, no settings written but --name's. A bus operation cut
// short by a signal ends with 128 + its number, as a shell reports a program the signal
// ended, after the port is closed.
int runShellMode(const CommandLine& line, const std::string& name) {
  using Action = CommandLine::Action;
  BusShell shell(std::cout, std::cerr, name, DeviceNames(BusShell::settingsPath()));
  if (line.action == Action::Name) return shell.name(line.device, line.nameText);

  shell.useAdapter(shellAdapter(line, name));
  shell.useUnits(line.units);

  ShellStopSignals stop;
  const auto stopRequested = [&stop] { return stop.requested(); };
  const std::string port = line.port.empty() ? BusShell::settingsPort() : line.port;
  const auto output = line.json ? BusShell::Output::Json : BusShell::Output::Text;
  if (line.action == Action::Watch)
    return shell.watch(port, stopRequested, std::chrono::seconds(line.readEverySeconds), output);
  int status = 0;
  if (line.action == Action::Get) {
    status = shell.get(port, stopRequested, line.device, line.properties, output);
  } else if (line.action == Action::Set) {
    status = shell.set(port, stopRequested, line.device, line.settings);
  } else if (line.action == Action::Dump) {
    // A backup sent to /dev/null would be lost without a word.
    if (StandardDescriptorWasClosed(STDOUT_FILENO)) {
      std::cerr << name << ": cannot write the output: standard output is closed\n";
      return BusShell::kPortUnusable;
    }
    status = shell.dump(port, stopRequested, line.device);
  } else if (line.action == Action::Write) {
    status = shell.write(port, stopRequested, line.device, line.offset, line.file);
  } else {
    const SearchScope scope = line.alarm    ? SearchScope::alarm()
                              : line.family ? SearchScope::ofFamily(*line.family)
                                            : SearchScope{};
    status = shell.search(port, stopRequested, line.read, scope, output, line.full);
  }
  return stop.requested() ? 128 + stop.signalNumber() : status;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything is opened: a port must never take the number of a closed stdout.
  if (!OpenClosedStandardDescriptors()) return 3;
  const std::string name =
      argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string("Tessik");
  const CommandLine line = CommandLine::parse({argv + std::min(argc, 1), argv + argc}, name);
  switch (line.action) {
    case CommandLine::Action::Help: std::cout << CommandLine::helpText(name); return 0;
    case CommandLine::Action::Version: std::cout << CommandLine::versionText(); return 0;
    case CommandLine::Action::Misuse: std::cerr << line.misuse << '\n'; return 2;
    case CommandLine::Action::Search:
    case CommandLine::Action::Watch:
    case CommandLine::Action::Name:
    case CommandLine::Action::Get:
    case CommandLine::Action::Set:
    case CommandLine::Action::Dump:
    case CommandLine::Action::Write: return runShellMode(line, name);
    case CommandLine::Action::Serve: return RunServeMode(line, name, shellAdapter(line, name), argc, argv);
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

#include "ServeMode.h"

#include <QCoreApplication>
#include <iostream>

#include "BusShell.h"
#include "BusWorkQueue.h"
#include "CommandLine.h"
#include "DeviceNames.h"
#include "OwServer.h"
#include "PortNames.h"
#include "TComPort.h"
#include "TerminationSignals.h"
#include "WireAccess.h"

int RunServeMode(const CommandLine& line, const std::string& name, const AdapterSettings& adapter, int argc,
                 char* argv[]) {
  const auto address = ParseListenAddress(QString::fromStdString(line.listen));
  if (!address) {
    std::cerr << name << ": --listen takes an address, not '" << line.listen << "'\n";
    return BusShell::kMisuse;
  }
  QCoreApplication application(argc, argv);
  const DeviceNames names(BusShell::settingsPath());
  BusShell shell(std::cout, std::cerr, name, names);
  const std::string portName = line.port.empty() ? BusShell::settingsPort() : line.port;
  TComPort port;
  WireAccess wire;
  BusWorkQueue queue(port, wire);
  queue.setAdapter(adapter);
  OwServer server(queue, [names] { return names.all(); }, line.readOnly);
  // Before the port: an address in use leaves no lock behind.
  if (!server.listen(*address)) {
    std::cerr << name << ": cannot listen on " << line.listen << ": " << server.errorString().toStdString()
              << '\n';
    return BusShell::kPortUnusable;
  }
  if (!shell.openPort(port, portName)) return BusShell::kPortUnusable;
  std::cerr << "Serving the bus on " << devicePathForPort(portName) << " at "
            << server.addressText().toStdString() << std::endl;
  TerminationSignals stop([&application] { application.quit(); });
  application.exec();
  return 0;
}

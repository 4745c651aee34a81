// tessik-sim: a simulated 1-Wire adapter on a pseudo-terminal.

#include <signal.h>

#include <fstream>
#include <iostream>
#include <system_error>

#include "AdapterSimulator.h"
#include "SimCommandLine.h"

int main(int argc, char** argv) {
  const SimulatorArguments parsed = parseSimulatorArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "tessik-sim: " << parsed.error << "\nTry 'tessik-sim --help'.\n";
    return 2;
  }
  SimulatorOptions options = *parsed.options;
  options.config.keepRecords = false;  // nobody reads them here; they would grow for hours
  if (options.help) {
    std::cout << simulatorUsage();
    return 0;
  }

  std::ofstream logFile;
  if (!options.quiet) {
    if (!options.logFile.empty()) {
      logFile.open(options.logFile, std::ios::app);
      if (!logFile) {
        std::cerr << "tessik-sim: cannot write " << options.logFile << '\n';
        return 1;
      }
      options.config.log = &logFile;
    } else {
      options.config.log = &std::cerr;
    }
  }

  // Blocked before the simulator's thread starts, so only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A closing terminal or a logout sends SIGHUP: end as cleanly, link removed.
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  AdapterSimulator simulator(options.config);
  try {
    simulator.start();
  } catch (const std::system_error& error) {
    std::cerr << "tessik-sim: " << error.what() << '\n';
    return 1;
  }
  std::cout << simulator.terminalPath() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  simulator.stop();
  return 0;
}

#include "CommandLine.h"

CommandLine CommandLine::parse(const std::vector<std::string>& args, const std::string& name) {
  CommandLine line;
  if (args.empty()) return line;
  if (args.size() == 1 && args[0] == "--help") line.action = Action::Help;
  else if (args.size() == 1 && args[0] == "--version") line.action = Action::Version;
  else {
    line.action = Action::Misuse;
    line.misuse = "Usage: " + name + " [--help | --version]";
  }
  return line;
}

std::string CommandLine::helpText(const std::string& name) {
  return "Usage: " + name + " [--help | --version]\n"
         "Reads 1-Wire devices through a passive adapter on a serial port.\n"
         "\n"
         "The port and rate come from Tessik.INI in the program's folder, section [Main],\n"
         "keys COMPort (COM1, ttyUSB0, or a path) and Baudrate. Using a port needs read\n"
         "and write access to it (on Debian: membership in the dialout group).\n"
         "tessik-sim serves a simulated adapter for a try without hardware.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "Exit status: 0 when the window was closed, 1 without a display, 2 on a wrong\n"
         "command line.\n";
}

std::string CommandLine::versionText() { return "Tessik Reader " TESSIK_VERSION "\n"; }

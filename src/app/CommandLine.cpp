#include "CommandLine.h"

#include <optional>

namespace {

using Action = CommandLine::Action;

// Thrown while parsing: what is wrong, in words.
struct Misuse {
  std::string problem;
};

struct ModeOption {
  const char* option;
  Action action;
};

constexpr ModeOption kModes[] = {
    {"--search", Action::Search}, {"--watch", Action::Watch}, {"--name", Action::Name},
    {"--get", Action::Get},       {"--set", Action::Set},     {"--dump", Action::Dump},
    {"--write", Action::Write},   {"--serve", Action::Serve},
};

std::optional<Action> modeOf(const std::string& arg) {
  for (const ModeOption& mode : kModes)
    if (arg == mode.option) return mode.action;
  return std::nullopt;
}

bool isOption(const std::string& arg, const std::string& option) {
  return arg == option || arg.starts_with(option + "=");
}

// "--option VALUE" or "--option=VALUE" at args[i]; empty when it has no value.
std::optional<std::string> optionValue(const std::vector<std::string>& args, size_t& i,
                                       const std::string& option) {
  const std::string& arg = args[i];
  if (arg == option) {
    if (i + 1 == args.size()) return std::nullopt;
    return args[++i];
  }
  return arg.substr(option.size() + 1);
}

// Whole seconds from 1 to the longest interval, digits only; 0 for anything else.
int readInterval(const std::string& text) {
  if (text.empty() || text.size() > 4 ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  const int seconds = std::stoi(text);
  return seconds <= CommandLine::kLongestReadInterval ? seconds : 0;
}

std::optional<uint8_t> familyCode(const std::string& text) {
  if (text.size() != 2 || text.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
    return std::nullopt;
  return static_cast<uint8_t>(std::stoi(text, nullptr, 16));
}

void once(bool& given, const std::string& option) {
  if (given) throw Misuse{option + " is given twice"};
  given = true;
}

// The options that go with some modes only, and whether they were given.
struct Given {
  bool port = false, adapter = false, read = false, readEvery = false, alarm = false, family = false, json = false;
  bool full = false, listen = false, readOnly = false, units = false;
};

void checkFits(const CommandLine& line, const Given& given) {
  const Action mode = line.action;
  const bool usesBus = mode == Action::Search || mode == Action::Watch || mode == Action::Get ||
                       mode == Action::Set || mode == Action::Dump || mode == Action::Write ||
                       mode == Action::Serve;
  if (given.port && !usesBus)
    throw Misuse{"--port goes with --search, --watch, --get, --set, --dump, --write or --serve"};
  if (given.adapter && !usesBus)
    throw Misuse{"--adapter goes with --search, --watch, --get, --set, --dump, --write or --serve"};
  if (given.listen && mode != Action::Serve) throw Misuse{"--listen goes with --serve"};
  if (given.readOnly && mode != Action::Serve) throw Misuse{"--read-only goes with --serve"};
  if (given.read && mode != Action::Search) throw Misuse{"--read goes with --search"};
  if (given.alarm && mode != Action::Search) throw Misuse{"--alarm goes with --search"};
  if (given.family && mode != Action::Search) throw Misuse{"--family goes with --search"};
  if (given.full && mode != Action::Search) throw Misuse{"--full goes with --search"};
  if (given.readEvery && mode != Action::Watch) throw Misuse{"--read-every goes with --watch"};
  if (given.json && mode != Action::Search && mode != Action::Watch && mode != Action::Get)
    throw Misuse{"--json goes with --search, --watch or --get"};
  if (given.units && mode != Action::Search && mode != Action::Watch && mode != Action::Get && mode != Action::Set)
    throw Misuse{"--units goes with --search, --watch, --get or --set"};
  if (given.alarm && given.family) throw Misuse{"--alarm and --family cannot go together"};
}

// HOST:PORT, an IPv6 address in brackets: [::]:4304. The host itself is checked where
// the socket is made.
bool listenAddressShape(const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  const bool bracketed = host.front() == '[' && host.back() == ']' && host.size() > 2;
  if (!bracketed && host.find_first_of(":[]") != std::string::npos) return false;
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::stoi(port) <= 65535;
}

// A memory offset: decimal digits, or 0x and hex digits.
std::optional<size_t> memoryOffset(const std::string& text) {
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 8 ||
      digits.find_first_not_of(hex ? "0123456789ABCDEFabcdef" : "0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<size_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
}

// --dump DEVICE, --write DEVICE OFFSET FILE.
void takeMemoryOperands(CommandLine& line, const std::vector<std::string>& operands) {
  if (line.action == Action::Dump) {
    if (operands.size() != 1)
      throw Misuse{operands.empty() ? "--dump needs a device" : "unexpected argument '" + operands[1] + "'"};
    line.device = operands[0];
    return;
  }
  if (operands.size() != 3) throw Misuse{"--write needs a device, an offset and a file"};
  const auto offset = memoryOffset(operands[1]);
  if (!offset) throw Misuse{"--write takes the offset in decimal or as 0x hex, not '" + operands[1] + "'"};
  line.device = operands[0];
  line.offset = *offset;
  line.file = operands[2];
}

// DEVICE, then the mode's own words: properties for --get, PROPERTY=VALUE for --set.
void takeOperands(CommandLine& line, const std::vector<std::string>& operands) {
  const Action mode = line.action;
  if (mode == Action::Dump || mode == Action::Write) return takeMemoryOperands(line, operands);
  if (mode != Action::Get && mode != Action::Set) {
    if (!operands.empty()) throw Misuse{"unexpected argument '" + operands.front() + "'"};
    return;
  }
  const bool get = mode == Action::Get;
  if (operands.size() < 2)
    throw Misuse{get ? "--get needs a device and at least one property"
                     : "--set needs a device and at least one PROPERTY=VALUE"};
  line.device = operands.front();
  for (size_t i = 1; i < operands.size(); ++i) {
    const std::string& operand = operands[i];
    if (get) {
      line.properties.push_back(operand);
      continue;
    }
    const size_t equals = operand.find('=');
    if (equals == std::string::npos || equals == 0)
      throw Misuse{"--set takes PROPERTY=VALUE, not '" + operand + "'"};
    const std::string property = operand.substr(0, equals);
    for (const PropertySetting& setting : line.settings)
      if (setting.name == property) throw Misuse{property + " is given twice"};
    line.settings.push_back({property, operand.substr(equals + 1)});
  }
}

// --name DEVICE [TEXT]: the words after it are taken as they are, whatever they hold.
CommandLine parseName(const std::vector<std::string>& args) {
  CommandLine line;
  line.action = Action::Name;
  if (args.size() < 2) throw Misuse{"--name needs a device"};
  if (args.size() > 3) throw Misuse{"--name takes a device and a name, not '" + args[3] + "'"};
  line.device = args[1];
  if (args.size() == 3) line.nameText = args[2];
  return line;
}

CommandLine parseShellMode(const std::vector<std::string>& args) {
  if (args.front() == "--name") return parseName(args);
  CommandLine line;
  Given given;
  bool modeGiven = false;
  std::vector<std::string> operands;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // The words after it are operands, a device named "-x" among them.
      operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (const auto mode = modeOf(arg)) {
      if (modeGiven)
        throw Misuse{"one mode at a time: --search, --watch, --name, --get, --set, --dump, --write or --serve"};
      modeGiven = true;
      line.action = *mode;
    } else if (arg == "--read") {
      once(given.read, arg);
      line.read = true;
    } else if (arg == "--alarm") {
      once(given.alarm, arg);
      line.alarm = true;
    } else if (arg == "--full") {
      once(given.full, arg);
      line.full = true;
    } else if (arg == "--json") {
      once(given.json, arg);
      line.json = true;
    } else if (isOption(arg, "--read-every")) {
      once(given.readEvery, "--read-every");
      const auto value = optionValue(args, i, "--read-every");
      line.readEverySeconds = value ? readInterval(*value) : 0;
      if (!line.readEverySeconds) throw Misuse{"--read-every takes 1 to 3600 seconds"};
    } else if (isOption(arg, "--family")) {
      once(given.family, "--family");
      const auto value = optionValue(args, i, "--family");
      line.family = value ? familyCode(*value) : std::nullopt;
      if (!line.family) throw Misuse{"--family takes a family code of two hex digits, e.g. 28"};
    } else if (isOption(arg, "--units")) {
      once(given.units, "--units");
      const auto value = optionValue(args, i, "--units");
      line.units = value ? TemperatureUnit::parse(*value) : std::nullopt;
      if (!line.units) throw Misuse{"--units takes C, F or K (degrees Celsius, Fahrenheit or kelvin)"};
    } else if (arg == "--read-only") {
      once(given.readOnly, arg);
      line.readOnly = true;
    } else if (isOption(arg, "--listen")) {
      once(given.listen, "--listen");
      const auto value = optionValue(args, i, "--listen");
      if (!value || !listenAddressShape(*value))
        throw Misuse{"--listen takes HOST:PORT, e.g. 127.0.0.1:4304 or [::]:4304"};
      line.listen = *value;
    } else if (isOption(arg, "--port")) {
      once(given.port, "--port");
      const auto value = optionValue(args, i, "--port");
      if (!value || value->empty()) throw Misuse{"--port needs a port"};
      line.port = *value;
    } else if (isOption(arg, "--adapter")) {
      once(given.adapter, "--adapter");
      const auto value = optionValue(args, i, "--adapter");
      line.adapter = value ? ParseAdapterChoice(*value) : std::nullopt;
      if (!line.adapter) throw Misuse{"--adapter takes passive, ds2480b or auto"};
    } else if (arg == "--help" || arg == "--version") {
      throw Misuse{arg + " stands alone"};
    } else if (arg.size() > 1 && arg.starts_with('-')) {
      throw Misuse{"unknown option '" + arg + "'"};
    } else {
      operands.push_back(arg);
    }
  }
  checkFits(line, given);
  takeOperands(line, operands);
  return line;
}

}  // namespace

CommandLine CommandLine::parse(const std::vector<std::string>& args, const std::string& name) {
  CommandLine line;
  if (args.empty()) return line;
  if (args.size() == 1 && args[0] == "--help") line.action = Action::Help;
  else if (args.size() == 1 && args[0] == "--version") line.action = Action::Version;
  else {
    try {
      line = parseShellMode(args);
    } catch (const Misuse& misuse) {
      line = CommandLine{};
      line.action = Action::Misuse;
      line.misuse = name + ": " + misuse.problem + "\n" + usageText(name);
    }
  }
  return line;
}

std::string CommandLine::usageText(const std::string& name) {
  return "Usage: " + name + " [--help | --version]\n"
         "       " + name + " --search [--read] [--alarm | --family FF] [--full] [--json] [--units C|F|K] [--port PORT]\n"
         "       " + name + " --watch [--read-every SECONDS] [--json] [--units C|F|K] [--port PORT]\n"
         "       " + name + " --name DEVICE [TEXT]\n"
         "       " + name + " --get DEVICE PROPERTY... [--json] [--units C|F|K] [--port PORT]\n"
         "       " + name + " --set DEVICE PROPERTY=VALUE... [--units C|F|K] [--port PORT]\n"
         "       " + name + " --dump DEVICE [--port PORT]\n"
         "       " + name + " --write DEVICE OFFSET FILE [--port PORT]\n"
         "       " + name + " --serve [--listen HOST:PORT] [--read-only] [--port PORT]";
}

std::string CommandLine::helpText(const std::string& name) {
  return usageText(name) + "\n"
         "Reads 1-Wire devices through a passive adapter on a serial port.\n"
         "\n"
         "The port and rate come from Tessik.INI in the program's folder, section [Main],\n"
         "keys COMPort (COM1, ttyUSB0, or a path) and Baudrate. Using a port needs read\n"
         "and write access to it (on Debian: membership in the dialout group).\n"
         "tessik-sim serves a simulated adapter for a try without hardware.\n"
         "\n"
         "  --help       show this text and exit\n"
         "  --version    show the version and exit\n"
         "  --search     list the devices on the bus once, one line each: ROM code,\n"
         "               a tab, \"correct\" or \"wrong\" (its CRC), a tab, the family\n"
         "  --read       with --search: read the thermometers, switches, counters and\n"
         "               battery monitors too; their lines get a fourth column, the\n"
         "               reading (\"23.0625 \u00B0C\", \"A on (low), B off (high)\", \"A 1234,\n"
         "               B 5\", or why there is none)\n"
         "  --alarm      with --search: convert every thermometer, then list only the\n"
         "               devices whose alarm flag is set (the alarm search, 0xEC)\n"
         "  --family FF  with --search: list only the devices of family FF (two hex\n"
         "               digits, e.g. 28); the other families cost no search passes\n"
         "  --full       with --search: walk the whole bus; without it the search first\n"
         "               verifies the devices last found on the port, kept in\n"
         "               $XDG_CACHE_HOME/tessik-reader (~/.cache/tessik-reader)\n"
         "  --watch      search the bus again as soon as each search ends (at least\n"
         "               10 ms apart) and print a line whenever a device arrives or\n"
         "               leaves, until SIGINT (Ctrl+C), SIGTERM or SIGHUP\n"
         "  --read-every SECONDS\n"
         "               with --watch: read the devices with a value (as --read does)\n"
         "               every SECONDS (1-3600) and print a line for each reading\n"
         "  --name DEVICE [TEXT]\n"
         "               name the device TEXT (up to 64 characters, no control\n"
         "               characters), or without TEXT remove its name; kept in\n"
         "               Tessik.INI, section [Names]; prints nothing\n"
         "  --get DEVICE PROPERTY...\n"
         "               print each property's value on a line of its own, in the order\n"
         "               asked; thermometers have temperature (converted then, in \u00B0C\n"
         "               with the resolution's decimals), tempres (9-12 bits; not\n"
         "               family 10), templow and temphigh (the alarm limits, \u00B0C) and\n"
         "               power (1 external, 0 parasite); see PROPERTIES for the others\n"
         "  --set DEVICE PROPERTY=VALUE...\n"
         "               set tempres (9-12), templow and temphigh (-55 to 125 whole\n"
         "               degrees, low not above high) in one write, read back and\n"
         "               compared, then stored in the device's EEPROM; or a switch's\n"
         "               PIO.A=1, PIO.BYTE=0x05, latch.BYTE=0 (resets the latches),\n"
         "               read back after the write\n"
         "  --dump DEVICE\n"
         "               write the device's whole data memory, raw, to standard output,\n"
         "               after a verification pass finds the device on the bus\n"
         "  --write DEVICE OFFSET FILE\n"
         "               write FILE's bytes into the memory at OFFSET (decimal or 0x\n"
         "               hex) through the scratchpad, then read them back and compare;\n"
         "               a write that did not end says how many bytes it wrote\n"
         "  --serve      serve the bus to the 1-Wire file system's clients (owread,\n"
         "               owhttpd, owfs, Home Assistant) over the owserver protocol\n"
         "               until SIGINT, SIGTERM or SIGHUP; the protocol has no\n"
         "               authentication\n"
         "  --listen HOST:PORT\n"
         "               with --serve: the address to listen on, default 127.0.0.1:4304;\n"
         "               0.0.0.0:4304 or [::]:4304 open it to the network\n"
         "  --read-only  with --serve: refuse every write\n"
         "  --json       with --search, --watch or --get: JSON Lines, one object a device\n"
         "               or event, with the keys code, crc, family, description, name (if\n"
         "               any), the readings by property name (those that failed in\n"
         "               errors, and in error each reason once), and for --watch\n"
         "               time (ISO 8601) and event (arrived, left, reading, alarm)\n"
         "  --units C|F|K\n"
         "               with --search, --watch, --get or --set: temperatures in degrees\n"
         "               Celsius (the default), Fahrenheit or in kelvin, printed and given\n"
         "               (--set templow=41 with F is 5 \u00B0C, the nearest whole degree);\n"
         "               with --json each object with a temperature says it in unit\n"
         "  --port PORT  the port for the modes that use the bus, in the forms COMPort\n"
         "               takes; without it, COMPort of Tessik.INI (default COM1)\n"
         "  --adapter passive|ds2480b|auto\n"
         "               the adapter on the port: a passive one (a UART joined to the\n"
         "               bus), a DS2480B line driver (DS9097U, LinkUSB ...), or auto: a\n"
         "               DS2480B if one answers, else passive (said on standard error);\n"
         "               without it, Adapter of Tessik.INI (default passive)\n"
         "  --           the end of the options: a device named \"-x\" goes after it\n"
         "\n"
         "PROPERTIES, by the 1-Wire file-system server's names:\n"
         "  thermometers (10, 22, 28, 3B, 42): temperature, tempres, templow, temphigh, power,\n"
         "    latesttemp (the last conversion's, none made); 22, 28, 3B, 42 also\n"
         "    temperature9-temperature12 and fasttemp (converted at that resolution, 9 bits)\n"
         "  DS2413 (3A, clones 85), DS2406 (12): PIO.A, PIO.B (1 on: the switch conducts),\n"
         "    sensed.A, sensed.B (the level at the pin)\n"
         "  DS2408 (29): PIO.0-7, sensed.0-7, latch.0-7 (activity), PIO.BYTE, sensed.BYTE,\n"
         "    latch.BYTE (channel 0 in bit 0)\n"
         "  DS2423 (1D): counter.A, counter.B\n"
         "  DS2438 (26): temperature, VDD, VAD (volts), humidity (an HIH-4000 on VAD, %)\n"
         "  DS2450 (20): volt.A, volt.B, volt.C, volt.D (volts, 16 bits on 5.12 V)\n"
         "  memories: memory (as hex), for --dump and --write: DS2431 (2D, 128 bytes),\n"
         "    DS2433 (23, 512), DS28EC20 (43, 2560), DS1992/3/5/6 (08, 06, 0A, 0C),\n"
         "    DS2430A (14, 32); EPROMs DS2502, DS2505, DS2501 (09, 89, 0B, 11, 91) read only:\n"
         "    a passive adapter cannot give their 12 V programming pulses\n"
         "\n"
         "DEVICE is a ROM code as --search prints it (28EE94F72716018D) or as 1-Wire file\n"
         "systems write it (28.EE94F7271601), in any letter case, or a device's name.\n"
         "A named device's --search and --watch lines end with a tab and its name.\n"
         "Only --name writes Tessik.INI; the other modes need no display and leave it\n"
         "as it is. The modes that use the bus hold the port's lock file while they run\n"
         "and refuse a port in use.\n"
         "\n"
         "Exit status: 0 when the window was closed, 1 without a display, 2 on a wrong\n"
         "command line (also an unknown DEVICE, a property its family does not have, a\n"
         "value out of range, or a name that cannot be kept). --search: 0 when a device\n"
         "answered, 1 when none did (also when a device answered the reset but none of\n"
         "its 0 bits lasted to the sample point; with --alarm when none is in alarm, with\n"
         "--family when the bus has none of the family). --watch: 0 on SIGINT, SIGTERM\n"
         "or SIGHUP. --get and --set: 0 when done, 1 when the device is not on the bus or\n"
         "a value could not be read; --set: 4 when the device did not take the write\n"
         "(nothing is stored then). --dump and --write: 0 when done, 1 when the device\n"
         "is not on the bus (--dump: or its answer is broken), 2 for a device without\n"
         "memory, an EPROM, a file that cannot be read, is empty or larger than the\n"
         "memory, a write past the end, into a write-protected page or setting a bit in\n"
         "a page in EPROM mode (before anything is written), 4 when the memory reads back\n"
         "different or the device's answers broke the write. The modes that use the bus\n"
         "ended by SIGHUP, SIGINT or SIGTERM: 129, 130 or 143 (128 + the signal's\n"
         "number). All that use the bus: 3 when the port or the adapter cannot be used,\n"
         "or the output cannot be written. --name: 3 when Tessik.INI cannot be written.\n"
         "--serve: 0 on SIGINT, SIGTERM or SIGHUP, 3 when the address is in use.\n";
}

std::string CommandLine::versionText() { return "Tessik Reader " TESSIK_VERSION "\n"; }

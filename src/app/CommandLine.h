#pragma once
// The program's command line: --help, --version, or one of the shell modes: --search
// (with --read, --alarm or --family FF, --full), --watch (with --read-every SECONDS), --name
// DEVICE [TEXT], --get DEVICE PROPERTY..., --set DEVICE PROPERTY=VALUE..., --dump DEVICE,
// --write DEVICE OFFSET FILE, --serve (with --listen HOST:PORT and --read-only); --json for
// --search, --watch and --get, --units for those and --set, and --port for the modes that
// use the bus.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AdapterChoice.h"
#include "DeviceProperties.h"
#include "TemperatureUnit.h"

struct CommandLine {
  enum class Action { Run, Help, Version, Search, Watch, Name, Get, Set, Dump, Write, Serve, Misuse };

  Action action = Action::Run;
  std::string port;    // --port's value; empty: the settings file's
  std::optional<AdapterChoice> adapter;  // --adapter's; empty: the settings file's
  std::string misuse;  // when Misuse: what is wrong, then the usage, one line each
  bool read = false;          // --search --read
  int readEverySeconds = 0;   // --watch --read-every: 1-3600, 0 for none
  bool alarm = false;         // --search --alarm
  std::optional<uint8_t> family;  // --search --family FF
  bool full = false;          // --search --full: a walk of the bus, not the bus last seen
  bool json = false;          // --search, --watch, --get: JSON Lines
  // --units C|F|K: the temperatures printed and given; empty: °C, and JSON as it always was
  std::optional<TemperatureUnit> units;
  std::string device;         // --name, --get, --set: DEVICE as given
  std::string nameText;       // --name's TEXT; empty removes the name
  std::vector<std::string> properties;     // --get
  std::vector<PropertySetting> settings;   // --set
  size_t offset = 0;          // --write: where FILE's bytes go
  std::string file;           // --write
  std::string listen = kDefaultListen;  // --serve --listen HOST:PORT
  bool readOnly = false;      // --serve --read-only

  static constexpr const char* kDefaultListen = "127.0.0.1:4304";

  static constexpr int kLongestReadInterval = 3600;

  // args without the program's own name; name is used in the texts.
  static CommandLine parse(const std::vector<std::string>& args, const std::string& name);

  static std::string usageText(const std::string& name);
  static std::string helpText(const std::string& name);
  static std::string versionText();
};

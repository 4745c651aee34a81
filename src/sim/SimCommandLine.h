#pragma once
// The command line of the tessik-sim program.

#include <optional>
#include <string>
#include <vector>

#include "SimulatorConfig.h"

// Far beyond any real adapter's fault, small enough to allocate.
constexpr size_t kMaxBurstFaultBytes = 4096;
constexpr size_t kMaxTouchMs = 24 * 60 * 60 * 1000;  // a day each way

struct SimulatorOptions {
  SimulatorConfig config;  // config.log is left for the caller to set
  std::string logFile;  // empty: log to stderr
  bool quiet = false;  // no log at all
  bool help = false;
};

struct SimulatorArguments {
  std::optional<SimulatorOptions> options;  // nullopt: `error` says why
  std::string error;
};

// Without ROM codes, --touch and --no-device the bus has one device, defaultRomCode().
SimulatorArguments parseSimulatorArguments(const std::vector<std::string>& args);

RomCode defaultRomCode();
std::string simulatorUsage();

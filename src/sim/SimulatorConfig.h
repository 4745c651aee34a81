#pragma once
// What the simulated adapter has on its bus and how it misbehaves.

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "RomCode.h"

// A burst is the bytes that arrive after at least `burstGap` of silence; the first
// chunk ever starts one.
struct FaultModes {
  bool noAdapter = false;  // read everything, answer nothing
  size_t loseBytes = 0;  // drop the first N echo bytes of each burst
  size_t addBytes = 0;  // send N extra 0xFF bytes before the echo of each burst
  // After this many received bytes have been answered the adapter vanishes (pseudo-terminal
  // hangs up); bytes beyond them are not answered. 0 vanishes on the first byte.
  std::optional<size_t> vanishAfterBytes;
};

struct SimulatorConfig {
  std::vector<RomCode> devices;  // none: a bare echo
  FaultModes faults;
  std::chrono::milliseconds burstGap{20};
  std::string linkPath;  // if set, a symlink to the terminal is placed here
  std::ostream* log = nullptr;  // one line per chunk; not owned, must outlive the simulator
};

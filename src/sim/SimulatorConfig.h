#pragma once
// What the simulated adapter has on its bus and how it misbehaves.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BusProfile.h"
#include "RomCode.h"
#include "TouchingDevice.h"

// A device that leaves the bus once `afterBytes` received bytes have been put on it
// (counted from the start, like vanishAfterBytes): the bytes from there on, even in the
// same chunk, no longer reach it. The other devices carry on undisturbed.
struct DeviceDeparture {
  RomCode code{};
  size_t afterBytes = 0;

  bool operator==(const DeviceDeparture&) const = default;
};

// A burst is the bytes that arrive after at least `burstGap` of silence; the first
// chunk ever starts one.
struct FaultModes {
  bool noAdapter = false;  // read everything, answer nothing
  size_t loseBytes = 0;  // drop the first N echo bytes of each burst
  size_t addBytes = 0;  // send N extra 0xFF bytes before the echo of each burst
  // After this many received bytes have been answered the adapter vanishes (pseudo-terminal
  // hangs up); bytes beyond them are not answered. 0 vanishes on the first byte.
  std::optional<size_t> vanishAfterBytes;
  std::vector<DeviceDeparture> departures;
  // Noise: the read slot of this number (0xFE at 115200 bit/s, counted from 0 since the
  // start) echoes the other bit, once.
  std::optional<size_t> flipReadSlot;
};

// What stands between the port and the bus.
enum class SimulatedAdapter { Passive, Ds2480b };

struct SimulatorConfig {
  SimulatedAdapter adapter = SimulatedAdapter::Passive;
  std::vector<RomCode> devices;  // none (and none touching): a bare echo
  std::vector<TouchingDevice> touching;  // their schedules start with start()
  BusProfile profile;  // timing and thermometer settings of the devices above
  FaultModes faults;
  std::chrono::milliseconds burstGap{20};
  // How long after a chunk's arrival its echo goes out, like a USB serial converter's
  // latency timer.
  std::chrono::microseconds echoLatency{0};
  // Times each chunk's arrival, for bursts and touch schedules; empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> clock;
  bool keepRecords = true;  // records() grows with every chunk; a long-running program says no
  std::string linkPath;  // if set, a symlink to the terminal is placed here
  std::ostream* log = nullptr;  // one line per chunk; not owned, must outlive the simulator
};

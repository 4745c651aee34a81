#pragma once
// Converts and reads the thermometers among the devices a search found, then reads the
// switches, counters and battery monitors among them (FamilyReader).
//
// Each thermometer's power supply (Read Power Supply, 0xB4) and scratchpad (for its
// resolution) are read first. Then one Skip ROM (0xCC) and Convert T (0x44) start them
// all, whatever else is on the bus (no other family takes 0x44 for anything but its own
// temperature).
// With a parasite-powered thermometer among them, one wait follows, the longest of their
// conversion times, with the bus left idle: its idle level is all such a device lives on.
// When every one has its own supply, read slots ask instead, after three quarters of the
// longest time and then about every 10 ms: a device converting answers 0, so the wired
// AND is 0 until the last is done; the longest time and a margin are the limit. A bus not
// done by then cannot tell which device is late: each is converted once more alone, and
// one still busy at its limit is not converted.
// Then each scratchpad is read after Match ROM; a power-on value (85 °C) is converted
// and read once more.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "BusSteps.h"
#include "DeviceReading.h"
#include "Scratchpad.h"

enum class BusReadOutcome {
  Read,           // every thermometer has a reading (which may say why it has no temperature)
  NoThermometer,  // none of the devices has a reading: nothing was sent
  LineHeldLow,    // a reset echoed 0x00
  NoEcho,         // an exchange came back short
  Stopped,        // the stop request said so
};

struct BusReading {
  BusReadOutcome outcome = BusReadOutcome::Read;
  std::vector<DeviceReading> readings;  // the thermometers read, in the order given, then the others
  std::chrono::steady_clock::duration elapsed{};
};

// "2 thermometers read, 812 ms", "No thermometer on the bus.", "Reading stopped.", or the
// search's texts for a line held low and a missing echo.
std::string BusReadingSummaryText(const BusReading& reading);

class ThermometerReader {
 public:
  using StopRequest = std::function<bool()>;
  // Leaves the bus idle for the given time; false when a stop request cut it short.
  using IdleWait = std::function<bool(std::chrono::microseconds)>;

  ThermometerReader(BusMaster& master, IdleWait idleWait, StopRequest stopRequested = {});

  // `devices` is the whole bus, as a search found it. Port failures pass through.
  BusReading readAll(const std::vector<RomCode>& devices);
  // Only the thermometers given, each converted after Match ROM instead of the bus by
  // Skip ROM, the others on the bus left alone: those with their own supply are started
  // one after the other, the quickest first, so that the read slots after the last (the
  // slowest, started last) say when all are done; parasite-powered ones convert one at a
  // time on the strong pull-up.
  BusReading readEach(const std::vector<RomCode>& thermometers);

 private:
  BusReading readThermometers(const std::vector<RomCode>& devices, bool wholeBus);
  bool convertEach(const std::vector<DeviceReading>& thermometers,
                   const std::vector<std::chrono::microseconds>& times, bool poll);
  void readOtherFamilies(const std::vector<RomCode>& devices, BusReading& result);
  void readPowerSupply(DeviceReading& device);
  Scratchpad readScratchpad(DeviceReading& device);
  bool convertAll(std::chrono::microseconds time, bool poll);
  bool convertOne(const RomCode& code, std::chrono::microseconds time, bool poll);
  bool awaitConversion(std::chrono::microseconds time, bool poll);
  void readTemperature(DeviceReading& device);
  bool sent(const RomCode& code, uint8_t command, const std::string& slots, std::string& echoes);
  static BusReadOutcome readOutcome(DeviceOutcome outcome);

  BusMaster& master_;
  IdleWait idleWait_;
  StopRequest stopRequested_;
  BusSteps bus_;  // the steps to every device: Skip ROM, the conversion's wait and polls
};

#pragma once
// The steps every command on the bus is made of, each ending in DeviceStepFailed when it
// cannot go on: a reset with its verdict, a round trip of slots, the line left idle,
// and the stop request asked before each. AddressedDevice adds Match ROM; a command to
// every device (Skip ROM) uses these alone.

#include <chrono>
#include <functional>
#include <string>

#include "BusMaster.h"

enum class DeviceOutcome {
  Done,
  NotOnBus,    // no presence pulse, or the device did not answer after Match ROM
  CrcWrong,    // what it sent failed its CRC again when read once more
  DidNotTake,  // a write read back different: nothing was stored
  Refused,     // the values asked cannot be written; said before anything was
  LineHeldLow,  // a reset echoed 0x00
  NoEcho,      // an exchange came back short
  Stopped,     // the stop request said so
};

// "the device is not on the bus", "the device did not take the write", ... in words.
std::string DeviceOutcomeText(DeviceOutcome outcome);

struct DeviceStepFailed {
  DeviceOutcome outcome;
};

class BusSteps {
 public:
  using StopRequest = std::function<bool()>;
  // Leaves the bus idle (high) for the given time; false when a stop request cut it short.
  using IdleWait = std::function<bool(std::chrono::microseconds)>;

  BusSteps(BusMaster& master, IdleWait idleWait, StopRequest stopRequested = {});

  // A reset: NotOnBus when nothing answered it, LineHeldLow, NoEcho.
  void reset();
  // One round trip of slot bytes; returns their echoes. NoEcho when short.
  std::string exchange(const std::string& slots);
  // reset() and exchange(), in one round trip where the adapter can.
  std::string resetAndExchange(const std::string& slots);
  // The line left idle for `time`: a conversion or an EEPROM write going on.
  void idle(std::chrono::microseconds time);
  // One round trip of slots whose last starts a conversion or an EEPROM write, then
  // `time` on the adapter's strong pull-up, or idle where it has none.
  void exchangePowered(const std::string& slots, std::chrono::microseconds time);

  // While held, a stop request waits, and an idle time is waited out whole: the steps of
  // one EEPROM row go out together, since a reset during its programming time could
  // leave the row half-written. The next step after release hears the request.
  void holdStops(bool held) { stopsHeld_ = held; }
  // Stopped when the stop request says so (and stops are not held).
  void checkStop() const;

  BusMaster& master() { return master_; }

 private:
  BusMaster& master_;
  IdleWait idleWait_;
  StopRequest stopRequested_;
  bool stopsHeld_ = false;
};

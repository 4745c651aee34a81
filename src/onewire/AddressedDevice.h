#pragma once
// One device's function commands over the bus master: each begins with a reset and
// Match ROM (0x55) with the device's code, so no other device on the bus takes it.
// A step that cannot go on throws DeviceStepFailed; the family operations catch it at
// their edge and report its outcome.

#include <chrono>
#include <functional>
#include <string>

#include "BusMaster.h"
#include "RomCodeDecoder.h"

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

class AddressedDevice {
 public:
  using StopRequest = std::function<bool()>;
  // Leaves the bus idle (high) for the given time; false when a stop request cut it short.
  using IdleWait = std::function<bool(std::chrono::microseconds)>;

  AddressedDevice(BusMaster& master, const RomCode& code, IdleWait idleWait,
                  StopRequest stopRequested = {});

  const RomCode& code() const { return code_; }
  uint8_t family() const { return code_[0]; }

  // A reset, then one round trip: Match ROM, `command` and then `slots` (write slots
  // and read slots in any mix). Returns the echoes of `slots`.
  std::string send(uint8_t command, const std::string& slots = {});
  // More slots of the step sent last, without a reset; returns their echoes.
  std::string carryOn(const std::string& slots);
  // A reset and one verification pass for the code: NotOnBus unless the device took
  // every bit of it. Answers without a CRC are believed only after this.
  void confirmOnBus();

  // The line left idle for `time`: a conversion or an EEPROM write going on.
  void idle(std::chrono::microseconds time);

  // While held, a stop request waits, and an idle time is waited out whole: the steps of
  // one EEPROM row go out together, since a reset during its programming time could
  // leave the row half-written. The next step after release hears the request.
  void holdStops(bool held) { stopsHeld_ = held; }
  // DeviceStepFailed Stopped when the stop request says so (and stops are not held).
  void checkStop() const;

 private:
  void resetBus();
  void exchange(const std::string& slots);

  BusMaster& master_;
  RomCode code_;
  IdleWait idleWait_;
  StopRequest stopRequested_;
  bool stopsHeld_ = false;
};

// Match ROM and the 64 bits of `code`, least significant first.
std::string MatchRomSlots(const RomCode& code);

// The bytes that read slots' echoes carry, eight slots a byte, least significant bit first.
std::string BytesFromReadSlots(const std::string& echoes);

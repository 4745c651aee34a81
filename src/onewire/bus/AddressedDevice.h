#pragma once
// One device's function commands over the bus master: each begins with a reset and
// Match ROM (0x55) with the device's code, so no other device on the bus takes it.
// A step that cannot go on throws DeviceStepFailed; the family operations catch it at
// their edge and report its outcome.

#include <string>

#include "BusSteps.h"
#include "RomCodeDecoder.h"

class AddressedDevice : public BusSteps {
 public:
  AddressedDevice(BusMaster& master, const RomCode& code, IdleWait idleWait,
                  StopRequest stopRequested = {});

  const RomCode& code() const { return code_; }
  uint8_t family() const { return code_[0]; }

  // A reset, then one round trip: Match ROM, `command` and then `slots` (write slots
  // and read slots in any mix). Returns the echoes of `slots`.
  std::string send(uint8_t command, const std::string& slots = {});
  // A reset, Match ROM and `command`, then `time` on the strong pull-up (exchangePowered).
  void sendPowered(uint8_t command, std::chrono::microseconds time);
  // More slots of the step sent last, without a reset; returns their echoes.
  std::string carryOn(const std::string& more) { return exchange(more); }
  // A reset and one verification pass for the code: NotOnBus unless the device took
  // every bit of it. Answers without a CRC are believed only after this.
  void confirmOnBus();

 private:
  RomCode code_;
};

// Match ROM and the 64 bits of `code`, least significant first.
std::string MatchRomSlots(const RomCode& code);

// The bytes that read slots' echoes carry, eight slots a byte, least significant bit first.
std::string BytesFromReadSlots(const std::string& echoes);

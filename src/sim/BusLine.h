#pragma once
// The 1-Wire line behind a passive adapter: what the UART's receiver sees while it
// sends, given the devices on the bus. No I/O; times in microseconds.
//
// Each byte is a frame of start bit (low), data bits LSB first, optional parity bit
// and stop bits (high), each 1e6/rate us long. The bytes of one call follow each
// other without a gap. Every low run the UART drives (start bit and the 0 bits after
// it) is seen by the devices:
//  - 480 us or longer: a reset; every device then sends its presence pulse, by default
//    120 us low starting 30 us after the UART releases the line;
//  - shorter: a time slot; a device sending a 0 holds the line low for its hold time
//    (35 us by default) from the falling edge, and every device samples the line 30 us
//    after it.
// The echo is each data bit sampled in its middle from the wired AND of the UART and
// all devices; the parity bit is not part of the echo.
//
// A device's pull that outlasts its byte carries on into the next byte of the same
// call and is cut at the end of the call: the line is taken as idle (high) between
// calls. Slots are handled in the order of their falling edges, each to its sample
// before the next begins.
//
// The line's clock (for conversions) moves only by idleFor/idleUntil: every slot of
// one exchange is taken as happening when the exchange began. The master's waits are
// measured from the echo, which a pseudo-terminal returns at once, so a chunk's own
// length on the wire must not count against them. The rate must be positive (a rate of 0 or less sends
// nothing: the list form returns no echo, the single-byte form the byte itself).

#include <cstdint>
#include <span>
#include <vector>

#include "BusProfile.h"
#include "RomCode.h"
#include "RomDevice.h"
#include "UartFrame.h"

class BusLine {
 public:
  static constexpr double kResetMinUs = 480;
  static constexpr double kSampleDelayUs = 30;

  explicit BusLine(const std::vector<RomCode>& devices = {}, BusProfile profile = {});

  // A device put on the bus, set up as the profile says: freshly powered, it waits for a reset.
  void attach(const RomCode& code);
  // Takes the device with this code last attached off the bus; the others keep their
  // state. False if no device has the code.
  bool detach(const RomCode& code);
  // Applies to the devices on the bus at once (they keep their state) and to later ones.
  void setProfile(BusProfile profile);

  uint8_t exchange(uint8_t byte, const UartFrame& frame);
  std::vector<uint8_t> exchange(std::span<const uint8_t> bytes, const UartFrame& frame);

  // The line stays idle (high) for a while, or up to a time on its clock; never backwards.
  void idleFor(double us);
  void idleUntil(double us);
  double nowUs() const { return nowUs_; }

  // A DS2480B's strong pull-up: a parasite-powered device has the power it needs.
  void setStrongPullup(bool on);

  const std::vector<RomDevice>& devices() const { return devices_; }
  const BusProfile& profile() const { return profile_; }

 private:
  BusProfile profile_;
  std::vector<RomDevice> devices_;
  double nowUs_ = 0;
  bool strongPullup_ = false;
};

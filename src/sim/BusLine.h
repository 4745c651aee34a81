#pragma once
// The 1-Wire line behind a passive adapter: what the UART's receiver sees while it
// sends, given the devices on the bus. No I/O; times in microseconds.
//
// Each byte is a frame of start bit (low), data bits LSB first, optional parity bit
// and stop bits (high), each 1e6/rate us long. The bytes of one call follow each
// other without a gap. Every low run the UART drives (start bit and the 0 bits after
// it) is seen by the devices:
//  - 480 us or longer: a reset; every device then holds the line low for 120 us,
//    starting 30 us after the UART releases it (presence);
//  - shorter: a time slot; a device sending a 0 holds the line low for 35 us from
//    the falling edge, and every device samples the line 30 us after it.
// The echo is each data bit sampled in its middle from the wired AND of the UART and
// all devices; the parity bit is not part of the echo.
//
// A device's pull that outlasts its byte carries on into the next byte of the same
// call and is cut at the end of the call: the line is taken as idle (high) between
// calls. Slots are handled in the order of their falling edges, each to its sample
// before the next begins. The rate must be positive (a rate of 0 or less sends
// nothing: the list form returns no echo, the single-byte form the byte itself).

#include <cstdint>
#include <span>
#include <vector>

#include "RomCode.h"
#include "RomDevice.h"
#include "UartFrame.h"

class BusLine {
 public:
  static constexpr double kResetMinUs = 480;
  static constexpr double kPresenceDelayUs = 30;
  static constexpr double kPresenceLengthUs = 120;
  static constexpr double kSampleDelayUs = 30;
  static constexpr double kZeroHoldUs = 35;

  explicit BusLine(const std::vector<RomCode>& devices = {});

  // A device put on the bus: freshly powered, it waits for a reset.
  void attach(const RomCode& code);
  // Takes the device with this code last attached off the bus; the others keep their
  // state. False if no device has the code.
  bool detach(const RomCode& code);

  uint8_t exchange(uint8_t byte, const UartFrame& frame);
  std::vector<uint8_t> exchange(std::span<const uint8_t> bytes, const UartFrame& frame);

  const std::vector<RomDevice>& devices() const { return devices_; }

 private:
  std::vector<RomDevice> devices_;
};

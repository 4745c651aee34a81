#pragma once
// Where a presence pulse was, read off the echo of a reset (0xF0 at 9600 bit/s).
// The start bit and bits 0-3 are the reset pulse; the UART samples bits 4-7 in their
// middles, 52, 156, 260 and 365 µs after the reset pulse ends. A device's presence pulse
// turns the bits it holds low at their sample points to 0.

#include <cstdint>
#include <optional>
#include <string>

// One end of the pulse, between two sample points: afterUs is empty when the line was
// already low at the first one, beforeUs when it was still low at the last one.
struct SampleBounds {
  std::optional<int> afterUs;
  std::optional<int> beforeUs;
};

struct PresenceWindow {
  enum class Kind {
    NoPulse,   // F0: high at every sample point
    Pulse,     // one stretch of low samples
    Unclear,   // not a reset's echo, or low, high and low again
  } kind = Kind::Unclear;
  SampleBounds start;  // where the line went low
  SampleBounds end;    // where it went high again
};

PresenceWindow PresenceWindowOf(uint8_t echo);

// One presence pulse that left the line high at some sample point: a device answered,
// rather than the line being held low.
bool IsPresencePulse(uint8_t echo);

// "presence pulse from before 52 µs to 156–260 µs after the reset",
// "the line stayed low past 365 µs after the reset" (for 00),
// "no presence pulse at 52, 156, 260 or 365 µs after the reset", or
// "no single presence pulse at the sample points".
std::string PresenceWindowText(uint8_t echo);

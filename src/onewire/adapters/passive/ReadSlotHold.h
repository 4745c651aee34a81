#pragma once
// How long a device held the line low in a read slot, read off the slot's echo.
// The slot is 0xFE at 115200 bit/s; the UART samples each bit in its middle, so the echo
// bits 1-7 sample the line 22, 30, 39, 48, 56, 65 and 74 µs after the slot began (bit 1
// is the read's own sample point). A device sending a 0 keeps the line low past 22 µs
// and turns the bits it still holds at their sample points to 0.

#include <optional>
#include <string>

#include <cstdint>

constexpr int kReadSampleUs = 22;

// The line went high between the two sample points; releasedBeforeUs is empty when it
// was still low at the last one (74 µs).
struct HoldRange {
  int heldPastUs = 0;
  std::optional<int> releasedBeforeUs;

  bool operator==(const HoldRange&) const = default;
};

// The shorter of two holds; either may be empty.
std::optional<HoldRange> ShorterHold(const std::optional<HoldRange>& a,
                                     const std::optional<HoldRange>& b);

// FC -> 22-30, F8 -> 30-39, F0 -> 39-48, E0 -> 48-56, C0 -> 56-65, 80 -> 65-74, 00 -> past 74.
// Empty for FE (a 1: no hold past the sample point) and for an echo that is not one
// stretch of low bits from the start.
std::optional<HoldRange> ReadSlotHold(uint8_t echo);

// The shortest hold among the 0 bits of a series of read slot echoes; empty without 0s.
std::optional<HoldRange> ShortestHold(const std::string& echoes);

// "22–30 µs", or "more than 74 µs".
std::string HoldRangeText(const HoldRange& hold);

// After a presence pulse, read slots that all came back as 1s: a device is there, but its
// 0s ended before the sample point.
std::string UnsampledZerosText();

// "Its 0 bits held the line 30–39 µs; the read samples at 22 µs.", with a warning added
// when the hold may end before 30 µs.
std::string HoldTooltipText(const HoldRange& hold);

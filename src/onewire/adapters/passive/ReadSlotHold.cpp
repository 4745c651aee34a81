/*
 * Decodes a read slot's echo into the range in which the device released the line, keeps the
 * shortest of several, and words a hold for display.
 */
#include "ReadSlotHold.h"

#include <array>

namespace {

// Echo bits 1-7, sampled in the middle of each 8.68 µs bit after the start bit.
constexpr std::array<int, 8> kSampleUs = {13, 22, 30, 39, 48, 56, 65, 74};
constexpr int kCloseToSampleUs = 30;

}  // namespace

std::optional<HoldRange> ReadSlotHold(uint8_t echo) {
  // The slot's own start bit and bit 0 are low; a 0 from the device extends that stretch.
  int lowBits = 0;
  while (lowBits < 8 && !(echo >> lowBits & 1)) ++lowBits;
  // Every bit above the stretch must be 1: 0xE8 counts 3, but uint8(0xFF << 3) is 0xF8, so it is
  // rejected. 0xFF passes this check and is dropped by the next one.
  if (static_cast<uint8_t>(0xFF << lowBits) != echo) return std::nullopt;  // not one stretch
  if (lowBits < 2) return std::nullopt;                                    // a 1
  // For 0xF0 the hold is past kSampleUs[3] = 39 and released before kSampleUs[4] = 48. For 0x00 no
  // later sample point exists, so the range stays open.
  HoldRange hold{kSampleUs[lowBits - 1]};
  if (lowBits < 8) hold.releasedBeforeUs = kSampleUs[lowBits];
  return hold;
}

std::optional<HoldRange> ShorterHold(const std::optional<HoldRange>& a,
                                     const std::optional<HoldRange>& b) {
  if (!a) return b;
  if (!b) return a;
  // Only the start of each range is compared, and a tie keeps a.
  return b->heldPastUs < a->heldPastUs ? b : a;
}

std::optional<HoldRange> ShortestHold(const std::string& echoes) {
  std::optional<HoldRange> shortest;
  // An echo that is a 1, or not one stretch, gives nothing, so the shortest so far stays.
  for (char c : echoes) shortest = ShorterHold(shortest, ReadSlotHold(static_cast<uint8_t>(c)));
  return shortest;
}

std::string HoldRangeText(const HoldRange& hold) {
  if (!hold.releasedBeforeUs) return "more than " + std::to_string(hold.heldPastUs) + " µs";
  return std::to_string(hold.heldPastUs) + "–" + std::to_string(*hold.releasedBeforeUs) + " µs";
}

std::string HoldTooltipText(const HoldRange& hold) {
  std::string text = "Its 0 bits held the line " + HoldRangeText(hold) + "; the read samples at " +
                     std::to_string(kReadSampleUs) + " µs.";
  // Only FC's range, released before 30 µs, reaches this warning.
  if (hold.releasedBeforeUs && *hold.releasedBeforeUs <= kCloseToSampleUs)
    text += " That is close to the sample point: a faster device or another temperature may "
            "read 0s as 1s.";
  return text;
}

std::string UnsampledZerosText() {
  return "A device answered the reset, but none of its 0 bits lasted to the sample point at " +
         std::to_string(kReadSampleUs) + " µs.";
}

/*
 * Sorts families into thermometers and, for a thermometer, turns its scratchpad into a reading and
 * a conversion time. Both check the scratchpad's soundness before they use its resolution, except
 * family 10, whose time does not depend on it.
 */
#include "Thermometers.h"

#include "HalfDegreeThermometer.h"
#include "SixteenthsThermometer.h"

namespace {

constexpr uint8_t kHalfDegreeFamily = 0x10;

}  // namespace

bool IsThermometerFamily(uint8_t family) {
  switch (family) {
    case kHalfDegreeFamily:
    case 0x22:
    case 0x28:
    case 0x3B:
    case 0x42:
      return true;
  }
  return false;
}

ThermometerReading ReadThermometer(uint8_t family, const Scratchpad& bytes) {
  switch (CheckScratchpad(bytes)) {
    case ScratchpadCheck::NoAnswer:
      return {ReadingKind::NoAnswer};
    case ScratchpadCheck::CrcWrong:
      return {ReadingKind::CrcWrong};
    case ScratchpadCheck::Sound:
      break;
  }
  // Family 10 counts in half degrees; every other thermometer family here is decoded as
  // sixteenths.
  return family == kHalfDegreeFamily ? DecodeHalfDegree(bytes) : DecodeSixteenths(bytes);
}

std::chrono::microseconds ThermometerConversionTime(uint8_t family, const Scratchpad& bytes) {
  if (family == kHalfDegreeFamily) return kHalfDegreeConversionTime;
  // An unsound scratchpad shows no resolution to rely on, so the longest time is waited.
  if (CheckScratchpad(bytes) != ScratchpadCheck::Sound) return kLongestConversionTime;
  return SixteenthsConversionTime(SixteenthsResolutionBits(bytes));
}

std::vector<std::chrono::microseconds> ConversionPollWaits(std::chrono::microseconds time) {
  std::vector<std::chrono::microseconds> waits{time * 3 / 4};
  // `waited` only sums the waits. For 750 ms: 562.5 ms first, then 29 polls of 10 ms until 850 ms
  // (time plus margin) is reached, 30 waits and 852.5 ms in all.
  for (auto waited = waits.front(); waited < time + kConversionMargin; waited += kConversionPollInterval)
    waits.push_back(kConversionPollInterval);
  return waits;
}

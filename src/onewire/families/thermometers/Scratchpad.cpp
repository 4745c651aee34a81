#include "Scratchpad.h"

#include <algorithm>

#include "OneWireCrc8.h"

ScratchpadCheck CheckScratchpad(const Scratchpad& bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; }))
    return ScratchpadCheck::NoAnswer;
  if (OneWireCrc8(bytes.data(), 8) != bytes[8]) return ScratchpadCheck::CrcWrong;
  return ScratchpadCheck::Sound;
}

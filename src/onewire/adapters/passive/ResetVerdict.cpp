/*
 * Words the verdict on a reset from the first echo byte alone: 0xF0 came back unchanged, 0x00 was
 * held low, and any other value counts as a presence pulse.
 */
#include "ResetVerdict.h"

#include <cstdint>

#include "HexText.h"

namespace {

constexpr uint8_t kResetPulse = 0xF0;

}  // namespace

std::string ResetVerdictText(const std::string& echoes) {
  if (echoes.empty()) return "Last reset: no echo: check the adapter and the port";
  const auto echo = static_cast<uint8_t>(echoes[0]);
  const std::string prefix = "Last reset: $" + HexText(echo) + ": ";
  if (echo == kResetPulse) return prefix + "no presence pulse";
  if (echo == 0x00) return prefix + "the line is held low";
  return prefix + "a device answered (presence pulse)";
}

/*
 * Builds and checks one Search ROM pass that follows a given code. The slots are the command's
 * eight write slots, then, for each of the 64 bits, two read slots and a write slot of the code's
 * bit. The check looks only at the echo of the read slot that a device with that code must pull
 * low.
 */
#include "VerificationPass.h"

#include "BusMaster.h"
#include "OneWireCodec.h"
#include "RomCodeBits.h"

namespace {

constexpr uint8_t kSearchRom = 0xF0;

}  // namespace

std::string VerificationPassSlots(const RomCode& code) {
  std::string slots = SlotBytes(kSearchRom);
  for (int bitNumber = 1; bitNumber <= kRomBits; ++bitNumber)
    slots += ReadSlots(2) + WriteSlot(RomCodeBit(code, bitNumber));
  return slots;
}

bool VerificationPassConfirms(const std::string& echoes, const RomCode& code) {
  // A reply of any other length, such as a short echo, confirms nothing.
  if (echoes.size() != kVerificationCommandSlots + kVerificationSlotsPerBit * kRomBits) return false;
  for (int bitNumber = 1; bitNumber <= kRomBits; ++bitNumber) {
    // Bit 3's pair starts at echo 8 + 3·(3 − 1) = 14, just after bit 2's direction slot.
    const char* pair = echoes.data() + kVerificationCommandSlots + kVerificationSlotsPerBit * (bitNumber - 1);
    // A device with 0 pulls the bit's slot low, one with 1 the complement's.
    const auto echo = static_cast<unsigned char>(pair[RomCodeBit(code, bitNumber) ? 1 : 0]);
    // A set sampled bit means the slot read high, so no device with this code answered this bit.
    if (echo & kSampledBitMask) return false;
  }
  return true;
}

#include "BusMaster.h"

#include "OneWireCodec.h"

namespace {

std::string echoCountText(size_t expected, size_t received) {
  if (received > expected)
    return "Noisy adapter: " + std::to_string(received) + " echo bytes came back for " +
           std::to_string(expected) + " sent";
  return "No echo: " + std::to_string(received) + " of " + std::to_string(expected) +
         " bytes came back";
}

}  // namespace

NoEchoError::NoEchoError(size_t expected, size_t received)
    : std::runtime_error(echoCountText(expected, received)) {}

char WriteSlot(bool bit) { return bit ? kWriteOneSlot : kWriteZeroSlot; }

std::string ReadSlots(int count) { return std::string(count > 0 ? count : 0, kReadSlot); }

ResetOutcome BusMaster::resetAndExchange(const std::string& slotBytes) {
  const ResetOutcome outcome = reset();
  if (outcome == ResetOutcome::Presence) exchangeSlots(slotBytes);
  return outcome;
}

ResetOutcome BusMaster::searchPass(uint8_t, const RomCode&) { return ResetOutcome::NoEcho; }

bool BusMaster::armStrongPullup(std::chrono::microseconds) { return false; }

void BusMaster::endStrongPullup() {}

void BusMaster::writeBits(const SlotBits& bits) {
  std::string slots;
  for (const bool bit : bits) slots.push_back(WriteSlot(bit));
  exchangeSlots(slots);
}

SlotBits BusMaster::readBits(int count) { return exchangeSlots(ReadSlots(count)); }

void BusMaster::writeByte(uint8_t value) { exchangeSlots(SlotBytes(value)); }

uint8_t BusMaster::readByte() {
  const SlotBits bits = readBits(8);
  uint8_t value = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (bits[bit]) value |= static_cast<uint8_t>(1u << bit);
  return value;
}

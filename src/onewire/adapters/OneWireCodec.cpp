#include "OneWireCodec.h"

std::string SlotBytes(uint8_t value) {
  std::string slots;
  for (int bit = 0; bit < 8; ++bit) {
    slots.push_back((value & 1) ? kWriteOneSlot : kWriteZeroSlot);
    value >>= 1;
  }
  return slots;
}

int BitsToByte(const std::string& bits) {
  int result = 0;
  for (size_t i = 0; i < 8 && i < bits.size(); ++i) result = result * 2 + (bits[i] == '1' ? 1 : 0);
  return result;
}

#include "AddOnlyMemoryModel.h"

#include <algorithm>

#include "OneWireCrc.h"

bool FindAddOnlyMemory(uint8_t family, size_t* size, bool* crc16) {
  *crc16 = family == 0x0B;
  switch (family) {
    case 0x09:
    case 0x89: *size = 128; return true;
    case 0x11:
    case 0x91: *size = 64; return true;
    case 0x0B: *size = 2048; return true;
    default: return false;
  }
}

AddOnlyMemoryModel::AddOnlyMemoryModel(size_t size, bool crc16, const FamilySettings& settings)
    : crc16_(crc16), memory_(size, 0xFF) {
  std::copy_n(settings.memory.begin(), std::min(settings.memory.size(), size), memory_.begin());
}

void AddOnlyMemoryModel::appendCrc(ByteString& answer, const ByteString& covered) const {
  if (!crc16_) {
    answer.push_back(oneWireCrc8(covered.data(), covered.size()));
    return;
  }
  const auto crc = static_cast<uint16_t>(~oneWireCrc16(covered.data(), covered.size()));
  answer.push_back(static_cast<uint8_t>(crc & 0xFF));
  answer.push_back(static_cast<uint8_t>(crc >> 8));
}

void AddOnlyMemoryModel::command(uint8_t code) {
  address_.clear();
  if (code == 0xF0) receive();
  else stop();
}

void AddOnlyMemoryModel::received(uint8_t byte) {
  address_.push_back(byte);
  if (address_.size() < 2) return;
  const size_t address = static_cast<size_t>(address_[0] | address_[1] << 8);
  const ByteString command{0xF0, address_[0], address_[1]};
  const ByteString data = address < memory_.size() ? ByteString(memory_.begin() + static_cast<long>(address), memory_.end())
                                                   : ByteString();
  ByteString answer;
  if (crc16_) {
    // One CRC16 at the end of the memory, over command, address and data.
    ByteString covered = command;
    covered.insert(covered.end(), data.begin(), data.end());
    answer = data;
    appendCrc(answer, covered);
  } else {
    appendCrc(answer, command);
    answer.insert(answer.end(), data.begin(), data.end());
    if (!data.empty()) appendCrc(answer, data);
  }
  send(answer);
}

#include "DeviceLink.h"

#include <algorithm>

#include "OneWireCodec.h"

namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

std::string WriteSlotBytes(const Bytes& bytes) {
  std::string slots;
  slots.reserve(bytes.size() * 8);
  for (const uint8_t byte : bytes) slots += SlotBytes(byte);
  return slots;
}

Bytes DeviceLink::begin(const Bytes& written, size_t readCount) {
  const size_t chunk = std::min(readCount, kReadChunkBytes);
  const std::string arguments = WriteSlotBytes(Bytes(written.begin() + 1, written.end()));
  const std::string echoes = device_.send(written.front(), arguments + ReadSlots(static_cast<int>(chunk * 8)));
  return readOn(bytesOf(BytesFromReadSlots(echoes.substr(arguments.size()))), readCount);
}

Bytes DeviceLink::carryOn(const Bytes& written, size_t readCount) {
  const size_t chunk = std::min(readCount, kReadChunkBytes);
  const std::string arguments = WriteSlotBytes(written);
  const std::string echoes = device_.carryOn(arguments + ReadSlots(static_cast<int>(chunk * 8)));
  return readOn(bytesOf(BytesFromReadSlots(echoes.substr(arguments.size()))), readCount);
}

Bytes DeviceLink::readOn(Bytes read, size_t readCount) {
  while (read.size() < readCount) {
    const Bytes more = carryOn({}, std::min(readCount - read.size(), kReadChunkBytes));
    read.insert(read.end(), more.begin(), more.end());
  }
  return read;
}

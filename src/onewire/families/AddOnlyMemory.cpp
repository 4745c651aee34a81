#include "AddOnlyMemory.h"

#include "DeviceErrors.h"
#include "OneWireCrc16.h"
#include "OneWireCrc8.h"

namespace {

constexpr uint8_t kReadMemory = 0xF0;

// DS2502, DS2501: a CRC-8 of command and address, the data, a CRC-8 of the data.
Bytes readWithCrc8s(DeviceLink& link, const Bytes& command, size_t size) {
  const Bytes answer = link.begin(command, 1 + size + 1);
  if (OneWireCrc8(command.data(), command.size()) != answer[0])
    throw DeviceAnswerError("The memory's answer to Read Memory came with a wrong CRC.");
  const uint8_t* data = answer.data() + 1;
  if (OneWireCrc8(data, size) != data[size]) throw DeviceAnswerError("The memory's data came with a wrong CRC.");
  return Bytes(data, data + size);
}

// DS2505: the data at once, then one inverted CRC16 of command, address and data.
Bytes readWithCrc16(DeviceLink& link, const Bytes& command, size_t size) {
  const Bytes answer = link.begin(command, size + 2);
  Bytes covered = command;
  covered.insert(covered.end(), answer.begin(), answer.end() - 2);
  if (!InvertedCrc16Matches(covered.data(), covered.size(), answer[size], answer[size + 1]))
    throw DeviceAnswerError("The memory's data came with a wrong CRC.");
  return Bytes(answer.begin(), answer.end() - 2);
}

}  // namespace

Bytes AddOnlyMemory::read() {
  const Bytes command{kReadMemory, 0x00, 0x00};
  return layout_.readCrc16 ? readWithCrc16(link_, command, layout_.size) : readWithCrc8s(link_, command, layout_.size);
}

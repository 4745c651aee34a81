#pragma once
// A device's commands in bytes: each begins as an AddressedDevice step (a reset, Match
// ROM and the command byte), then bytes are written and read. Reads longer than a chunk
// go on in further round trips without a reset, so that no single exchange grows with
// the size of a memory and a stop request is heard between them.

#include <cstdint>
#include <vector>

#include "AddressedDevice.h"

using Bytes = std::vector<uint8_t>;

class DeviceLink {
 public:
  static constexpr size_t kReadChunkBytes = 256;

  // The device must outlive the link.
  explicit DeviceLink(AddressedDevice& device) : device_(device) {}

  // The command (first byte) and its arguments, then `readCount` bytes read. Throws
  // DeviceStepFailed as AddressedDevice does.
  Bytes begin(const Bytes& written, size_t readCount = 0);
  // More of the command begun last: no reset.
  Bytes carryOn(const Bytes& written, size_t readCount = 0);
  // The line idle for a programming or conversion time.
  void idle(std::chrono::microseconds time) { device_.idle(time); }
  // DeviceStepFailed NotOnBus unless a verification pass finds the device.
  void confirmOnBus() { device_.confirmOnBus(); }
  // See AddressedDevice::holdStops.
  void holdStops(bool held) { device_.holdStops(held); }
  void checkStop() const { device_.checkStop(); }

  const RomCode& code() const { return device_.code(); }

 private:
  Bytes readOn(Bytes read, size_t readCount);

  AddressedDevice& device_;
};

// The slot bytes writing `bytes`, least significant bit first.
std::string WriteSlotBytes(const Bytes& bytes);

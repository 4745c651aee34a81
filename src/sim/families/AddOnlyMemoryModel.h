#pragma once
// A simulated EPROM ("add-only") memory: DS2502 (09, 89), DS2501 (11, 91) with CRC-8 and
// DS2505 (0B) with inverted CRC16. Read Memory (0xF0) sends, with CRC-8, the CRC of
// command and address, the data to the end of the memory and the CRC of that data; with
// CRC16, the data and then one CRC of command, address and data. Nothing here programs
// it: that takes 12 V pulses.

#include "FunctionDevice.h"

class AddOnlyMemoryModel : public FunctionDevice {
 public:
  AddOnlyMemoryModel(size_t size, bool crc16, const FamilySettings& settings);

 protected:
  void command(uint8_t code) override;
  void received(uint8_t byte) override;

 private:
  void appendCrc(ByteString& answer, const ByteString& covered) const;

  bool crc16_;
  ByteString memory_;
  ByteString address_;
};

// Its size and CRC for an add-only family; false for any other family.
bool FindAddOnlyMemory(uint8_t family, size_t* size, bool* crc16);

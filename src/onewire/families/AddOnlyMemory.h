#pragma once
// The EPROM ("add-only") memories DS2502, DS2501 and DS2505 and their relatives, read
// only here. Read Memory (0xF0) answers, in the DS2502 and DS2501, with a CRC-8 of the
// command and address, the data to the end of the memory and a CRC-8 of that data; in
// the DS2505, with the data and then one inverted CRC16 of command, address and data.
// A wrong CRC is an error, never data.

#include "DeviceLink.h"
#include "MemoryLayout.h"

class AddOnlyMemory {
 public:
  AddOnlyMemory(DeviceLink& link, const MemoryLayout& layout) : link_(link), layout_(layout) {}

  // The whole memory.
  Bytes read();

 private:
  DeviceLink& link_;
  const MemoryLayout& layout_;
};

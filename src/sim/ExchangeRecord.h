#pragma once
// One chunk the adapter received and what it sent back.

#include <cstdint>
#include <vector>

#include "UartFrame.h"

struct ExchangeRecord {
  int rate = 0;  // bit/s in force when the chunk was read
  std::vector<uint8_t> received;
  std::vector<uint8_t> echoed;
  UartFrame frame;  // the whole frame in force (rate included)
};

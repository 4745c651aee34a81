#pragma once
// The character frame a UART puts on the line: rate and format.

#include <string>

enum class UartParity { None, Odd, Even, Mark, Space };

struct UartFrame {
  int rate = 9600;  // bit/s
  int dataBits = 8;  // 5..8
  UartParity parity = UartParity::None;
  int stopBits = 1;  // 1 or 2

  bool operator==(const UartFrame&) const = default;
};

// "9600" for 8N1, otherwise the rate and the format, e.g. "115200 7E2".
std::string describeFrame(const UartFrame& frame);

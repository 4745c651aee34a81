#include "ByteExchange.h"

namespace {

constexpr int kBitCellsPerByte = 10;  // start bit, eight data bits, stop bit
constexpr std::chrono::milliseconds kMargin{100};

}  // namespace

int LineSpeedBitsPerSecond(LineSpeed speed) { return speed == LineSpeed::Reset ? 9600 : 115200; }

std::chrono::milliseconds ExchangeDeadline(size_t byteCount, LineSpeed speed) {
  const long long bitCells = static_cast<long long>(byteCount) * kBitCellsPerByte;
  const long long rate = LineSpeedBitsPerSecond(speed);
  return std::chrono::milliseconds((bitCells * 1000 + rate - 1) / rate) + kMargin;
}

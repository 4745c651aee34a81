#pragma once
// The seam between the bus master and a port: write slot bytes, collect their echoes.

#include <chrono>
#include <cstddef>
#include <string>

// A reset byte goes at 9600 bit/s, every time slot at 115200 bit/s.
enum class LineSpeed { Reset, Slots };

int LineSpeedBitsPerSecond(LineSpeed speed);

// How long `byteCount` bytes take on the line at `speed` (ten bit cells a byte),
// plus a margin for the port and the scheduler: the deadline of one exchange.
std::chrono::milliseconds ExchangeDeadline(size_t byteCount, LineSpeed speed);

class ByteExchange {
 public:
  virtual ~ByteExchange() = default;

  // Writes `slotBytes` at `speed` in one write and waits, until `timeout` has passed
  // at the latest, for exactly as many echo bytes. Returns the echoes that arrived,
  // first first: fewer than written when the deadline passed, more when the adapter
  // sent bytes of its own. A port failure throws the implementation's own exception.
  virtual std::string exchange(const std::string& slotBytes, LineSpeed speed,
                               std::chrono::milliseconds timeout) = 0;
};

#pragma once
// What every adapter does for the layers above it, as the kernel's w1 bus master does:
// a reset with its verdict, a block of time slots in one exchange, a whole search pass
// where the adapter has one, a strong pull-up after a byte, and its own report of what
// the line did. The search, the families, the shell and the window use only this.
//
// A block is written as slot bytes, the passive adapter's own notation: 0xFF writes a 1,
// 0x00 a 0, 0xFE reads. The answers come back as echoes in that notation too, one a
// slot, the sampled bit in mask 0x02: the passive adapter's are the line's own (their
// timing is its report, see ReadSlotHold); an adapter that samples for itself answers
// 0xFF for a 1 and 0xFD for a 0, which tell no timing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RomCodeDecoder.h"

enum class ResetOutcome {
  Presence,     // a device pulled the line
  NoPresence,   // nothing answered
  LineHeldLow,  // a short circuit or no pull-up
  NoEcho,       // the adapter did not answer the reset as it should
};

// Other than one answer a slot came back: fewer before the deadline, or more, bytes the
// adapter made up (thrown by the slot steps; a reset reports it as ResetOutcome::NoEcho).
class NoEchoError : public std::runtime_error {
 public:
  NoEchoError(size_t expected, size_t received);
};

using SlotBits = std::vector<bool>;

// What an adapter without a timing of its own answers for a slot.
constexpr char kUntimedOneEcho = '\xFF';
constexpr char kUntimedZeroEcho = '\xFD';

class BusMaster {
 public:
  virtual ~BusMaster() = default;

  // "passive", "DS2480B": for the messages that name the adapter.
  virtual std::string name() const = 0;

  virtual ResetOutcome reset() = 0;

  // One round trip: writes the slot bytes (0xFF, 0x00, 0xFE in any mix) and returns
  // the sampled bit of every one, in order. Throws NoEchoError.
  virtual SlotBits exchangeSlots(const std::string& slotBytes) = 0;

  // Whether resetAndExchange takes one round trip; where not, a caller does the two steps
  // itself, to ask its stop request between them.
  virtual bool joinsResetAndBlock() const { return false; }
  // A reset, and after a presence pulse the block. The block's answers are lastEchoes().
  // Throws NoEchoError for the block.
  virtual ResetOutcome resetAndExchange(const std::string& slotBytes);

  // Whether searchPass does anything; without it the search walks in slot blocks.
  virtual bool hasSearchPass() const { return false; }
  // A reset and a Search ROM or Alarm Search pass in one round trip: at each bit the
  // devices' bit and complement are read and the bit taken where they differ, else the
  // bit of `directions`. After a presence pulse, lastEchoes() holds the answers as
  // exchangeSlots would give them for the slots of VerificationPassSlots (the command's
  // 8, then read, read, direction a bit). Throws NoEchoError.
  virtual ResetOutcome searchPass(uint8_t command, const RomCode& directions);

  // Arms a strong pull-up from the last slot of the next exchangeSlots on, for `time` at
  // most, until endStrongPullup. False when the adapter has none: the line then idles on
  // its resistor.
  virtual bool armStrongPullup(std::chrono::microseconds time);
  virtual void endStrongPullup();

  // The answers of the last slot exchange, for what their timing tells.
  virtual const std::string& lastEchoes() const = 0;

  // Exchanges made since construction; a short one counts too.
  int roundTrips() const { return roundTrips_; }

  // Each of these is one round trip and throws NoEchoError.
  void writeBits(const SlotBits& bits);
  SlotBits readBits(int count);
  void writeByte(uint8_t value);  // least significant bit first
  uint8_t readByte();

 protected:
  void countRoundTrip() { ++roundTrips_; }

 private:
  int roundTrips_ = 0;
};

// The slot byte writing `bit`, and `count` read slots.
char WriteSlot(bool bit);
std::string ReadSlots(int count);

#pragma once
// The DS2480B serial 1-Wire line driver (DS9097U, LinkUSB, TAI603B, USB9097 ...), at
// 9600 bit/s in its flexible speed, over a CommandPort.
//
// Set-up: a break, the timing byte 0xC1 (no reply), the line parameters (pull-down slew
// rate, write-1 low time, data sample offset; by default as for long lines), a strong
// pull-up that lasts until ended, and a read of the rate: a chip answers each as its
// datasheet says. Every operation is one round trip that starts and ends in command mode:
//  - a reset, 0xC5: 0xCD presence, 0xCF none, 0xCC a short (chip revision bits masked);
//  - a block of slots: whole bytes in data mode (0xE1; a data byte 0xE3 sent twice; 0xE3
//    back to command mode), the bits left over as single-bit commands;
//  - a search pass through the search accelerator, its 16 bytes in one write;
//  - a strong pull-up: the last bit of the block goes as a single-bit command that arms
//    it; 0xF1 ends it.
// A reply that the chip's state cannot explain, or none, is a lost sync: the set-up is
// done again, said once through the notice, and the operation tried once more.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "BusMaster.h"
#include "CommandPort.h"

// The line parameters, as the chip's 3-bit codes (0-7).
struct Ds2480bLine {
  uint8_t slewRateCode = 3;      // pull-down slew rate 1.37 V/µs
  uint8_t write1LowCode = 2;     // write-1 low time 10 µs
  uint8_t sampleOffsetCode = 5;  // data sample offset 8 µs

  bool operator==(const Ds2480bLine&) const = default;
};

class Ds2480bAdapter : public BusMaster {
 public:
  using Notice = std::function<void(const std::string&)>;

  explicit Ds2480bAdapter(CommandPort& port, Ds2480bLine line = {}, Notice notice = {});

  // The set-up; false when no DS2480B answered it.
  bool setUp();

  std::string name() const override { return "DS2480B"; }
  ResetOutcome reset() override;
  SlotBits exchangeSlots(const std::string& slotBytes) override;
  ResetOutcome resetAndExchange(const std::string& slotBytes) override;
  bool joinsResetAndBlock() const override { return true; }
  bool hasSearchPass() const override { return true; }
  ResetOutcome searchPass(uint8_t command, const RomCode& directions) override;
  bool armStrongPullup(std::chrono::microseconds time) override;
  void endStrongPullup() override;
  const std::string& lastEchoes() const override { return lastEchoes_; }

  // The chip's replies to the last operation, as they came.
  const std::string& lastReplies() const { return lastReplies_; }

 private:
  struct LostSync {};
  // A block as the chip takes it: data bytes, then single bits.
  struct Block {
    SlotBits written;
    size_t dataBytes = 0;
    std::string commands;  // the single bits'
    std::string bytes;     // all that goes out

    size_t replyCount() const { return dataBytes + commands.size(); }
  };

  std::string transact(const std::string& bytes, size_t replyCount);
  template <typename Operation>
  auto withResync(Operation operation) -> decltype(operation());
  Block block(const std::string& slotBytes) const;
  SlotBits takeBlock(const Block& block, const std::string& replies);
  ResetOutcome verdict(char reply) const;
  ResetOutcome searchOnce(uint8_t command, const RomCode& directions);

  CommandPort& port_;
  Ds2480bLine line_;
  Notice notice_;
  bool resyncSaid_ = false;
  bool pullupArmed_ = false;
  bool pullupOn_ = false;
  std::string lastEchoes_;
  std::string lastReplies_;
};

// The bytes of a block in data mode: 0xE3 sent twice.
std::string Ds2480bDataBytes(const std::string& bytes);

#pragma once
// The passive adapter: a UART whose TX and RX are joined to the bus, each step one
// round trip over a ByteExchange. A reset is 0xF0 at 9600 bit/s; write slots 0xFF (1)
// and 0x00 (0), read slots 0xFE at 115200 bit/s; a read slot's bit is mask 0x02 of its
// echo, and the echo's other bits tell how long the device held the line (its report).
// It has no strong pull-up and no search pass of its own.

#include "BusMaster.h"
#include "ByteExchange.h"

class PassiveAdapter : public BusMaster {
 public:
  explicit PassiveAdapter(ByteExchange& exchange);

  std::string name() const override { return "passive"; }
  ResetOutcome reset() override;
  SlotBits exchangeSlots(const std::string& slotBytes) override;
  const std::string& lastEchoes() const override { return lastEchoes_; }

 private:
  std::string roundTrip(const std::string& bytes, LineSpeed speed);

  ByteExchange& exchange_;
  std::string lastEchoes_;
};

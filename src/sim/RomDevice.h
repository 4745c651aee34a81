#pragma once
// A ROM-only 1-Wire device: answers resets and the four ROM commands
// (read 0x33, search 0xF0, match 0x55, skip 0xCC), one time slot at a time.

#include "RomCode.h"

class RomDevice {
 public:
  explicit RomDevice(const RomCode& code);

  const RomCode& code() const { return code_; }

  // A reset pulse: the device waits for a ROM command.
  void reset();
  // True if the device holds the line low in the slot that is starting (it sends a 0).
  bool drivesZero() const;
  // The line level the device sampled in this slot; moves on to the next slot.
  void endSlot(bool lineHigh);

  // Still addressed after the last ROM command (read, skip, completed search or match).
  bool selected() const { return selected_; }
  // Waiting for slots (false between a finished ROM command and the next reset).
  bool listening() const { return phase_ != Phase::Ignoring; }

 private:
  enum class Phase { Ignoring, Command, ReadRom, SearchBit, SearchComplement, SearchChoice, MatchRom };

  bool romBit(int index) const;
  void beginCommand(uint8_t command);
  void finish(bool selected);

  RomCode code_;
  Phase phase_ = Phase::Ignoring;  // a powered-up device waits for a reset
  int bitIndex_ = 0;
  uint8_t command_ = 0;
  bool selected_ = false;
};

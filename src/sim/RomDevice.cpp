#include "RomDevice.h"

namespace {
constexpr int kRomBits = 64;
}

RomDevice::RomDevice(const RomCode& code) : code_(code) {}

bool RomDevice::romBit(int index) const { return (code_[index / 8] >> (index % 8)) & 1; }

void RomDevice::reset() {
  phase_ = Phase::Command;
  bitIndex_ = 0;
  command_ = 0;
  selected_ = false;
}

bool RomDevice::drivesZero() const {
  switch (phase_) {
    case Phase::ReadRom:
    case Phase::SearchBit: return !romBit(bitIndex_);
    case Phase::SearchComplement: return romBit(bitIndex_);
    default: return false;
  }
}

void RomDevice::endSlot(bool lineHigh) {
  switch (phase_) {
    case Phase::Ignoring: return;
    case Phase::Command:
      if (lineHigh) command_ |= static_cast<uint8_t>(1u << bitIndex_);
      if (++bitIndex_ == 8) beginCommand(command_);
      return;
    case Phase::ReadRom:
      if (++bitIndex_ == kRomBits) finish(true);
      return;
    case Phase::SearchBit: phase_ = Phase::SearchComplement; return;
    case Phase::SearchComplement: phase_ = Phase::SearchChoice; return;
    case Phase::SearchChoice:
      if (lineHigh != romBit(bitIndex_)) finish(false);
      else if (++bitIndex_ == kRomBits) finish(true);
      else phase_ = Phase::SearchBit;
      return;
    case Phase::MatchRom:
      if (lineHigh != romBit(bitIndex_)) finish(false);
      else if (++bitIndex_ == kRomBits) finish(true);
      return;
  }
}

void RomDevice::beginCommand(uint8_t command) {
  bitIndex_ = 0;
  switch (command) {
    case 0x33: phase_ = Phase::ReadRom; break;
    case 0xF0: phase_ = Phase::SearchBit; break;
    case 0x55: phase_ = Phase::MatchRom; break;
    case 0xCC: finish(true); break;
    default: finish(false); break;
  }
}

void RomDevice::finish(bool selected) {
  phase_ = Phase::Ignoring;
  selected_ = selected;
}

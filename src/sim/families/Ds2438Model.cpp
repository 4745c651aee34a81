#include "Ds2438Model.h"

#include <algorithm>
#include <cmath>

#include "OneWireCrc.h"

namespace {

constexpr double kConversionUs = 10000;
constexpr uint8_t kAdBit = 0x08;
constexpr uint8_t kPowerOnConfiguration = 0x0F;  // IAD, CA, EE set; the A/D converts VDD

}  // namespace

Ds2438Model::Ds2438Model(const FamilySettings& settings) : settings_(settings) {
  memory_[0][0] = kPowerOnConfiguration;
  scratchpad_ = memory_;
}

void Ds2438Model::changeSettings(const FamilySettings& settings) { settings_ = settings; }

// Page 0's configuration bits and threshold, and pages 1 to 7 except the read-only
// counters and timers; enough for what the reader writes.
bool Ds2438Model::writable(uint8_t page, size_t index) const {
  if (page == 0) return index == 0 || index == 7;
  return page >= 3 || index >= 4;
}

void Ds2438Model::completeWork(double nowUs) {
  if (temperatureDoneUs_ >= 0 && nowUs >= temperatureDoneUs_) {
    temperatureDoneUs_ = -1;
    // 13 bits in 1/32 °C, left-aligned in the 16-bit register.
    const auto raw = static_cast<int16_t>(std::lround(std::clamp(settings_.celsius, -55.0, 125.0) * 32) * 8);
    memory_[0][1] = static_cast<uint8_t>(raw & 0xFF);
    memory_[0][2] = static_cast<uint8_t>(static_cast<uint16_t>(raw) >> 8);
  }
  if (voltageDoneUs_ >= 0 && nowUs >= voltageDoneUs_) {
    voltageDoneUs_ = -1;
    // The input is the one page 0's scratchpad selects: a Write Scratchpad takes effect
    // without a copy (the 1-Wire file system converts VAD that way), and a Recall Memory
    // brings the stored choice back.
    const double volts = scratchpad_[0][0] & kAdBit ? settings_.vdd : settings_.vad;
    const auto raw = static_cast<uint16_t>(std::lround(std::clamp(volts, 0.0, 10.23) * 100));
    memory_[0][3] = static_cast<uint8_t>(raw & 0xFF);
    memory_[0][4] = static_cast<uint8_t>(raw >> 8);
  }
}

void Ds2438Model::command(uint8_t code) {
  command_ = code;
  page_ = -1;
  switch (code) {
    case 0x44:
      temperatureDoneUs_ = nowUs() + kConversionUs;
      busyUntil(temperatureDoneUs_);
      break;
    case 0xB4:
      voltageDoneUs_ = nowUs() + kConversionUs;
      busyUntil(voltageDoneUs_);
      break;
    case 0xB8:
    case 0xBE:
    case 0x4E:
    case 0x48: receive(); break;
    default: stop(); break;
  }
}

void Ds2438Model::received(uint8_t byte) {
  if (page_ < 0) {
    if (byte > 7) return stop();
    page_ = byte;
    writeIndex_ = 0;
    Page& scratch = scratchpad_[byte];
    switch (command_) {
      case 0xB8: scratch = memory_[byte]; return stop();
      case 0xBE: {
        ByteString answer(scratch.begin(), scratch.end());
        answer.push_back(oneWireCrc8(scratch.data(), scratch.size()));
        return send(answer);
      }
      case 0x48:
        if (!settings_.dropWrites)
          for (size_t i = 0; i < 8; ++i)
            if (writable(byte, i)) memory_[byte][i] = scratch[i];
        return stop();
      default: return;  // Write Scratchpad: the data follows
    }
  }
  if (writeIndex_ >= 8) return stop();
  const auto page = static_cast<uint8_t>(page_);
  if (page == 0 && writeIndex_ == 0) {
    // Only the four configuration bits take a write; the flags above are the device's.
    scratchpad_[0][0] = static_cast<uint8_t>((scratchpad_[0][0] & 0xF0) | (byte & 0x0F));
  } else if (writable(page, writeIndex_)) {
    scratchpad_[page][writeIndex_] = byte;
  }
  ++writeIndex_;
}

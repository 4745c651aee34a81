#include "ThermometerDevice.h"

#include <algorithm>

#include "OneWireCodec.h"
#include "SixteenthsThermometer.h"
#include "ThermometerConfig.h"
#include "Thermometers.h"

namespace {

constexpr uint8_t kConvertT = 0x44;
constexpr uint8_t kReadScratchpad = 0xBE;
constexpr uint8_t kWriteScratchpad = 0x4E;
constexpr uint8_t kCopyScratchpad = 0x48;
constexpr uint8_t kRecallEeprom = 0xB8;
constexpr uint8_t kReadPowerSupply = 0xB4;
constexpr int kScratchpadSlots = 9 * 8;
// The recall takes microseconds; the device answers 0 while it is going on and 1 when done.
constexpr int kRecallStatusSlots = 8;

bool sampledBit(char echo) { return static_cast<unsigned char>(echo) & kSampledBitMask; }

}  // namespace

Scratchpad ThermometerDevice::readScratchpad() {
  for (int attempt = 0;; ++attempt) {
    const std::string bytes = BytesFromReadSlots(device_.send(kReadScratchpad, ReadSlots(kScratchpadSlots)));
    Scratchpad scratchpad;
    std::copy(bytes.begin(), bytes.end(), scratchpad.begin());
    switch (CheckScratchpad(scratchpad)) {
      case ScratchpadCheck::Sound: return scratchpad;
      case ScratchpadCheck::NoAnswer: throw DeviceStepFailed{DeviceOutcome::NotOnBus};
      case ScratchpadCheck::CrcWrong:
        if (attempt > 0) throw DeviceStepFailed{DeviceOutcome::CrcWrong};
        break;
    }
  }
}

bool ThermometerDevice::parasitePowered() {
  return !sampledBit(device_.send(kReadPowerSupply, ReadSlots(1)).back());
}

ThermometerReading ThermometerDevice::convertAndRead() {
  return convertTwiceIfRestarted(ThermometerConversionTime(device_.family(), readScratchpad()));
}

ThermometerReading ThermometerDevice::convertAndReadAt(int bits) {
  const Scratchpad held = readScratchpad();
  ThermometerConfig config = ConfigFromScratchpad(device_.family(), held);
  const int heldBits = config.resolutionBits.value_or(bits);
  if (heldBits == bits) return convertTwiceIfRestarted(SixteenthsConversionTime(bits));
  ThermometerConfig asked = config;
  asked.resolutionBits = bits;
  writeScratchpad(WriteScratchpadBytes(device_.family(), asked));
  ThermometerReading reading;
  try {
    reading = convertTwiceIfRestarted(SixteenthsConversionTime(bits));
  } catch (const DeviceStepFailed&) {
    writeScratchpad(WriteScratchpadBytes(device_.family(), config));  // its own back, if it still listens
    throw;
  }
  writeScratchpad(WriteScratchpadBytes(device_.family(), config));
  return reading;
}

ThermometerReading ThermometerDevice::latestReading() { return ReadThermometer(device_.family(), readScratchpad()); }

ThermometerReading ThermometerDevice::convertTwiceIfRestarted(std::chrono::microseconds time) {
  // A read slot would take a parasite-powered device's power: it gets the whole time.
  const bool poll = !parasitePowered();
  const ThermometerReading reading = convertOnce(time, poll);
  return reading.kind == ReadingKind::PowerOnValue ? convertOnce(time, poll) : reading;
}

ThermometerReading ThermometerDevice::convertOnce(std::chrono::microseconds time, bool poll) {
  if (!poll) {
    device_.sendPowered(kConvertT, time);
  } else {
    device_.send(kConvertT);
    if (!conversionEnds(time)) return ThermometerReading{ReadingKind::NotConverted};
  }
  return ReadThermometer(device_.family(), readScratchpad());
}

// The limit counts the waits alone: the read slots between them take microseconds.
bool ThermometerDevice::conversionEnds(std::chrono::microseconds time) {
  for (const std::chrono::microseconds wait : ConversionPollWaits(time)) {
    device_.idle(wait);
    if (sampledBit(device_.carryOn(ReadSlots(1)).back())) return true;
  }
  return false;
}

void ThermometerDevice::writeScratchpad(const std::vector<uint8_t>& bytes) {
  std::string slots;
  for (const uint8_t byte : bytes) slots += SlotBytes(byte);
  device_.send(kWriteScratchpad, slots);
}

void ThermometerDevice::copyScratchpad() {
  // Its power is not known here: the strong pull-up, where there is one, in any case.
  device_.sendPowered(kCopyScratchpad, kEepromWriteTime);
}

void ThermometerDevice::recallEeprom() { device_.send(kRecallEeprom, ReadSlots(kRecallStatusSlots)); }

#include "Thermometer.h"

#include <algorithm>
#include <cmath>

#include "OneWireCrc.h"

namespace {

constexpr int kScratchpadBits = 9 * 8;
constexpr double kFamily10ConversionUs = 750'000;
constexpr double kNineBitConversionUs = 93'750;  // doubles with every further bit
constexpr double kEepromWriteUs = 10'000;

constexpr int16_t kPowerOnSixteenths = 85 * 16;
constexpr int16_t kPowerOnFamily10Halves = 85 * 2;
constexpr uint8_t kPowerOnCountRemain = 0x0C;
constexpr uint8_t kCountPerDegree = 0x10;

int floorDiv(int value, int divisor) {
  return value / divisor - (value % divisor != 0 && (value < 0) != (divisor < 0) ? 1 : 0);
}

uint8_t configurationFor(int resolutionBits) {
  return static_cast<uint8_t>(0x1F | ((std::clamp(resolutionBits, 9, 12) - 9) << 5));
}

}  // namespace

bool Thermometer::isThermometerFamily(uint8_t family) {
  return family == 0x10 || family == 0x22 || family == 0x28 || family == 0x3B || family == 0x42;
}

Thermometer::Thermometer(uint8_t family, const ThermometerSettings& settings)
    : family_(family), settings_(settings) {
  eeprom_ = {static_cast<uint8_t>(settings.alarmHighCelsius), static_cast<uint8_t>(settings.alarmLowCelsius),
             configurationFor(settings.resolutionBits)};
  powerOn();
}

// Only what the new settings change reaches the EEPROM: a value the master has copied
// there stays unless the setting itself changes.
void Thermometer::changeSettings(const ThermometerSettings& settings) {
  if (settings.alarmHighCelsius != settings_.alarmHighCelsius)
    eeprom_[0] = static_cast<uint8_t>(settings.alarmHighCelsius);
  if (settings.alarmLowCelsius != settings_.alarmLowCelsius)
    eeprom_[1] = static_cast<uint8_t>(settings.alarmLowCelsius);
  if (settings.resolutionBits != settings_.resolutionBits) eeprom_[2] = configurationFor(settings.resolutionBits);
  settings_ = settings;
}

bool Thermometer::starved() const { return settings_.parasite && settings_.weakPullup && !strongPullup_; }

void Thermometer::powerOn() {
  phase_ = Phase::Idle;
  conversionStartUs_.reset();
  copyStartUs_.reset();
  alarm_ = false;
  temperature_ = isFamily10() ? kPowerOnFamily10Halves : kPowerOnSixteenths;
  countRemain_ = kPowerOnCountRemain;
  alarmHigh_ = eeprom_[0];
  alarmLow_ = eeprom_[1];
  configuration_ = eeprom_[2];
}

void Thermometer::timePasses(double nowUs) {
  finishCopy(nowUs);
  if (!conversionStartUs_ || nowUs - *conversionStartUs_ < conversionUs()) return;
  // Without the power for it the device has restarted instead; lineFalls finds out.
  if (starved()) return;
  completeConversion();
}

bool Thermometer::lineFalls(double atUs) {
  timePasses(atUs);
  // The idle line is a parasite-powered device's only power for the EEPROM write.
  if (copyStartUs_ && settings_.parasite) copyStartUs_.reset();
  if (!conversionStartUs_ || !settings_.parasite) return false;
  powerOn();
  return true;
}

void Thermometer::awaitCommand() {
  phase_ = Phase::Command;
  bitIndex_ = 0;
  shiftIn_ = 0;
}

void Thermometer::reset() { phase_ = Phase::Idle; }

bool Thermometer::drivesZero() const {
  switch (phase_) {
    // Busy: a read slot gets a 0 until the conversion is done. (A parasite-powered
    // device has restarted at the slot's falling edge instead.)
    case Phase::Converting: return converting();
    case Phase::ReadScratchpad: return !((scratchpad()[bitIndex_ / 8] >> (bitIndex_ % 8)) & 1);
    case Phase::ReadPowerSupply: return settings_.parasite;
    default: return false;
  }
}

void Thermometer::endSlot(bool lineHigh, double atUs) {
  switch (phase_) {
    case Phase::Idle:
    case Phase::Converting: return;
    case Phase::Command:
    case Phase::WriteScratchpad:
      if (lineHigh) shiftIn_ |= static_cast<uint8_t>(1u << (bitIndex_ % 8));
      if (++bitIndex_ % 8 != 0) return;
      if (phase_ == Phase::Command) beginCommand(shiftIn_, atUs);
      else writeScratchpadByte(bitIndex_ / 8 - 1, shiftIn_);
      shiftIn_ = 0;
      return;
    case Phase::ReadScratchpad:
      if (++bitIndex_ == kScratchpadBits) phase_ = Phase::Idle;
      return;
    case Phase::ReadPowerSupply: phase_ = Phase::Idle; return;
  }
}

void Thermometer::beginCommand(uint8_t command, double atUs) {
  bitIndex_ = 0;
  switch (command) {
    case 0x44: startConversion(atUs); break;
    case 0xBE: phase_ = Phase::ReadScratchpad; break;
    case 0x4E: phase_ = Phase::WriteScratchpad; break;
    case 0xB4: phase_ = Phase::ReadPowerSupply; break;
    case 0x48:
      copying_ = {alarmHigh_, alarmLow_, configuration_};
      copyStartUs_ = atUs;
      phase_ = Phase::Idle;
      break;
    case 0xB8:
      // Done at once: the read slots that follow see 1, "recall done".
      alarmHigh_ = eeprom_[0];
      alarmLow_ = eeprom_[1];
      configuration_ = eeprom_[2];
      phase_ = Phase::Idle;
      break;
    default: phase_ = Phase::Idle; break;
  }
}

void Thermometer::finishCopy(double nowUs) {
  if (!copyStartUs_ || nowUs - *copyStartUs_ < kEepromWriteUs) return;
  copyStartUs_.reset();
  if (starved()) return;
  eeprom_ = copying_;
}

void Thermometer::writeScratchpadByte(int index, uint8_t value) {
  const bool takes = !settings_.dropsWrites;
  if (takes && index == 0) alarmHigh_ = value;
  if (takes && index == 1) alarmLow_ = value;
  if (takes && index == 2) configuration_ = static_cast<uint8_t>((value & 0x60) | 0x1F);
  // Family 10 takes TH and TL only.
  if (index == (isFamily10() ? 1 : 2)) phase_ = Phase::Idle;
}

void Thermometer::startConversion(double atUs) {
  phase_ = Phase::Converting;
  conversionStartUs_ = atUs;
}

void Thermometer::completeConversion() {
  conversionStartUs_.reset();
  const int sixteenths = std::clamp(static_cast<int>(std::lround(settings_.celsius * 16)), -55 * 16, 125 * 16);
  if (isFamily10()) {
    // Halves of a degree, and a count that refines the whole degree back to 1/16:
    // T = whole - 0.25 + (COUNT_PER_C - COUNT_REMAIN) / COUNT_PER_C.
    const int shifted = sixteenths + 4;
    temperature_ = static_cast<int16_t>(floorDiv(shifted, 8));
    countRemain_ = static_cast<uint8_t>(kCountPerDegree - (shifted - 16 * floorDiv(shifted, 16)));
    updateAlarm();
    return;
  }
  const int undefinedBits = (1 << (12 - resolutionBits())) - 1;
  temperature_ = static_cast<int16_t>(sixteenths & ~undefinedBits);
  updateAlarm();
}

void Thermometer::updateAlarm() {
  // Arithmetic shifts: whole degrees, rounded down.
  const int whole = isFamily10() ? temperature_ >> 1 : temperature_ >> 4;
  const int low = static_cast<int8_t>(alarmLow_);
  const int high = static_cast<int8_t>(alarmHigh_);
  alarm_ = whole <= low || (isFamily10() ? whole > high : whole >= high);
}

int Thermometer::resolutionBits() const { return 9 + ((configuration_ >> 5) & 3); }

double Thermometer::conversionUs() const {
  if (settings_.conversionUs) return *settings_.conversionUs;
  if (isFamily10()) return kFamily10ConversionUs;
  return kNineBitConversionUs * (1 << (resolutionBits() - 9));
}

std::array<uint8_t, 9> Thermometer::scratchpad() const {
  const auto raw = static_cast<uint16_t>(temperature_);
  std::array<uint8_t, 9> bytes{};
  bytes[0] = static_cast<uint8_t>(raw & 0xFF);
  bytes[1] = static_cast<uint8_t>(raw >> 8);
  bytes[2] = alarmHigh_;
  bytes[3] = alarmLow_;
  if (isFamily10()) {
    bytes[4] = 0xFF;
    bytes[5] = 0xFF;
    bytes[6] = countRemain_;
  } else {
    bytes[4] = family_ == 0x3B ? static_cast<uint8_t>((configuration_ & 0xF0) | (settings_.addressPins & 0x0F))
                               : configuration_;
    bytes[5] = 0xFF;
    bytes[6] = 0x0C;
  }
  bytes[7] = kCountPerDegree;
  bytes[8] = oneWireCrc8(bytes.data(), 8);
  return bytes;
}

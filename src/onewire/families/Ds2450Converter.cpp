#include "Ds2450Converter.h"

#include <cstdio>

#include "DeviceErrors.h"
#include "HexText.h"
#include "OneWireCrc16.h"

namespace {

using std::chrono::microseconds;

constexpr uint8_t kReadMemory = 0xAA;
constexpr uint8_t kWriteMemory = 0x55;
constexpr uint8_t kConvert = 0x3C;
constexpr uint8_t kControlPage = 1;
constexpr uint8_t kAllChannels = 0x0F;
constexpr uint8_t kNoPreset = 0x00;
// Control byte 0: RC3-RC0 0 for 16 bits, keeping OC and OE; byte 1: IR set for 5.12 V
// and POR cleared, keeping the alarm bits.
constexpr uint8_t kOutputBits = 0xC0;
constexpr uint8_t kRange512 = 0x01;
constexpr uint8_t kPowerOnReset = 0x80;
constexpr double kFullScale = 5.12;
// The datasheet's longest conversion: 80 us a bit, 16 bits for each of four channels,
// and 160 us each time.
constexpr microseconds kConversionTime{4 * 16 * 80 + 160};

void checkCrc(const Bytes& covered, uint8_t low, uint8_t high, const std::string& what) {
  if (!InvertedCrc16Matches(covered.data(), covered.size(), low, high))
    throw DeviceAnswerError("The A/D converter's " + what + " came with a wrong CRC16.");
}

std::string volts(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f V", value);
  return text;
}

}  // namespace

std::string AdConverterReadingText(const AdConverterReading& reading) {
  std::string text;
  for (size_t channel = 0; channel < reading.volts.size(); ++channel)
    text += (channel ? ", " : "") + std::string(1, static_cast<char>('A' + channel)) + ' ' + volts(reading.volts[channel]);
  return text;
}

Bytes Ds2450Converter::readPage(uint8_t page) {
  const Bytes command{kReadMemory, static_cast<uint8_t>(page * 8), 0x00};
  const Bytes answer = link_.begin(command, 8 + 2);
  Bytes covered = command;
  covered.insert(covered.end(), answer.begin(), answer.begin() + 8);
  checkCrc(covered, answer[8], answer[9], "page " + std::to_string(page));
  return Bytes(answer.begin(), answer.begin() + 8);
}

void Ds2450Converter::writeByte(uint8_t address, uint8_t value) {
  const Bytes command{kWriteMemory, address, 0x00, value};
  const Bytes answer = link_.begin(command, 3);
  checkCrc(command, answer[0], answer[1], "write of address " + HexText(address));
  if (answer[2] != value)
    throw WriteNotTakenError("The A/D converter did not take the write: address " + HexText(address) + " reads " +
                             HexText(answer[2]) + " instead of " + HexText(value) + ".");
}

// Writes only the control bytes that differ from what a reading needs.
void Ds2450Converter::setUp(const Bytes& control) {
  for (uint8_t channel = 0; channel < 4; ++channel) {
    const uint8_t resolution = control[2 * channel] & kOutputBits;
    const uint8_t range = static_cast<uint8_t>((control[2 * channel + 1] | kRange512) & ~kPowerOnReset);
    const auto address = static_cast<uint8_t>(kControlPage * 8 + 2 * channel);
    if (control[2 * channel] != resolution) writeByte(address, resolution);
    if (control[2 * channel + 1] != range) writeByte(static_cast<uint8_t>(address + 1), range);
  }
}

void Ds2450Converter::convertAll() {
  const Bytes command{kConvert, kAllChannels, kNoPreset};
  const Bytes crc = link_.begin(command, 2);
  checkCrc(command, crc[0], crc[1], "Convert command");
  link_.idle(kConversionTime);
}

AdConverterReading Ds2450Converter::read() {
  setUp(readPage(kControlPage));
  convertAll();
  const Bytes results = readPage(0);
  AdConverterReading reading;
  for (size_t channel = 0; channel < 4; ++channel) {
    const int raw = results[2 * channel] | results[2 * channel + 1] << 8;  // left-justified, low byte first
    reading.volts[channel] = raw * kFullScale / 65536.0;
  }
  return reading;
}

#include "Ds2438Monitor.h"

#include <cstdio>

#include "DeviceErrors.h"
#include "OneWireCrc8.h"

namespace {

using std::chrono::microseconds;

constexpr uint8_t kConvertT = 0x44;
constexpr uint8_t kConvertV = 0xB4;
constexpr uint8_t kRecallMemory = 0xB8;
constexpr uint8_t kReadScratchpad = 0xBE;
constexpr uint8_t kWriteScratchpad = 0x4E;
constexpr uint8_t kCopyScratchpad = 0x48;
constexpr uint8_t kAdBit = 0x08;  // 1: the A/D converts VDD, 0: VAD
// The datasheet's maximum conversion times, and the EEPROM's write time after a copy.
constexpr microseconds kTemperatureConversion{10'000};
constexpr microseconds kVoltageConversion{10'000};
constexpr microseconds kCopyTime{10'000};

std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::string BatteryMonitorReadingText(const BatteryMonitorReading& reading) {
  return fixed(reading.celsius, 2) + " \u00B0C, VDD " + fixed(reading.vdd, 2) + " V, VAD " + fixed(reading.vad, 2) +
         " V";
}

double Hih4000Humidity(const BatteryMonitorReading& reading) {
  if (reading.vdd <= 0) throw DeviceAnswerError("The battery monitor reads VDD 0 V: no humidity without a supply.");
  const double sensorRh = (reading.vad / reading.vdd - 0.16) / 0.0062;
  return sensorRh / (1.0546 - 0.00216 * reading.celsius);
}

double Ds2438Monitor::celsiusOf(const Ds2438Page& page) {
  // Two's complement in 1/256 °C steps; the three lowest bits are always 0.
  return static_cast<int16_t>(page[1] | (page[2] << 8)) / 256.0;
}

double Ds2438Monitor::voltsOf(const Ds2438Page& page) { return ((page[4] & 0x03) << 8 | page[3]) / 100.0; }

Ds2438Page Ds2438Monitor::readPage(uint8_t page) {
  link_.begin({kRecallMemory, page});
  const Bytes bytes = link_.begin({kReadScratchpad, page}, 9);
  if (OneWireCrc8(bytes.data(), 8) != bytes[8])
    throw DeviceAnswerError("The battery monitor's page " + std::to_string(page) + " came with a wrong CRC-8.");
  Ds2438Page result{};
  std::copy(bytes.begin(), bytes.end(), result.begin());
  return result;
}

Ds2438Page Ds2438Monitor::convertVoltage(bool vdd, const Ds2438Page& page0) {
  if (((page0[0] & kAdBit) != 0) != vdd) {
    // The flags in the configuration byte's upper bits are read-only; keep IAD, CA and EE.
    const auto configuration = static_cast<uint8_t>(page0[0] & 0x07);
    link_.begin({kWriteScratchpad, 0x00, static_cast<uint8_t>(vdd ? configuration | kAdBit : configuration)});
    link_.begin({kCopyScratchpad, 0x00});
    link_.idle(kCopyTime);
  }
  link_.begin({kConvertV});
  link_.idle(kVoltageConversion);
  const Ds2438Page page = readPage(0);
  if (((page[0] & kAdBit) != 0) != vdd)
    throw WriteNotTakenError("The battery monitor did not take its A/D input setting.");
  return page;
}

BatteryMonitorReading Ds2438Monitor::read(BatteryMonitorInputs inputs) {
  link_.begin({kConvertT});
  link_.idle(kTemperatureConversion);
  Ds2438Page page = readPage(0);
  BatteryMonitorReading reading;
  reading.celsius = celsiusOf(page);
  const bool vddFirst = (page[0] & kAdBit) != 0;
  for (const bool vdd : {vddFirst, !vddFirst}) {
    if (!(vdd ? inputs.vdd : inputs.vad)) continue;
    page = convertVoltage(vdd, page);
    (vdd ? reading.vdd : reading.vad) = voltsOf(page);
  }
  return reading;
}

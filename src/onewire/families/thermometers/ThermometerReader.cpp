#include "ThermometerReader.h"

#include <algorithm>

#include "AddressedDevice.h"
#include "FamilyReader.h"
#include "OneWireCodec.h"
#include "Thermometers.h"

namespace {

constexpr uint8_t kSkipRom = 0xCC;
constexpr uint8_t kConvertT = 0x44;
constexpr uint8_t kReadScratchpad = 0xBE;
constexpr uint8_t kReadPowerSupply = 0xB4;
constexpr int kScratchpadSlots = 9 * 8;

bool sampledBit(char echo) { return static_cast<unsigned char>(echo) & kSampledBitMask; }

}  // namespace

ThermometerReader::ThermometerReader(BusMaster& master, IdleWait idleWait,
                                     StopRequest stopRequested)
    : master_(master), idleWait_(idleWait), stopRequested_(stopRequested), bus_(master, idleWait, stopRequested) {}

BusReading ThermometerReader::readAll(const std::vector<RomCode>& devices) {
  const auto start = std::chrono::steady_clock::now();
  BusReading result = readThermometers(devices, true);
  if (result.outcome == BusReadOutcome::Read || result.outcome == BusReadOutcome::NoThermometer)
    readOtherFamilies(devices, result);
  result.elapsed = std::chrono::steady_clock::now() - start;
  return result;
}

// The switches, counters and battery monitors after the thermometers, in the search's order.
void ThermometerReader::readOtherFamilies(const std::vector<RomCode>& devices, BusReading& result) {
  FamilyReadings others = ReadFamilyValues(master_, idleWait_, stopRequested_, devices);
  if (others.readings.empty() && others.outcome == DeviceOutcome::Done) return;
  for (DeviceReading& reading : others.readings) result.readings.push_back(std::move(reading));
  result.outcome = readOutcome(others.outcome);
}

BusReading ThermometerReader::readEach(const std::vector<RomCode>& thermometers) {
  const auto start = std::chrono::steady_clock::now();
  BusReading result = readThermometers(thermometers, false);
  result.elapsed = std::chrono::steady_clock::now() - start;
  return result;
}

BusReading ThermometerReader::readThermometers(const std::vector<RomCode>& devices, bool wholeBus) {
  std::vector<DeviceReading> thermometers;
  for (const RomCode& code : devices)
    if (IsThermometerFamily(code[0])) thermometers.push_back({code});
  if (thermometers.empty()) return {BusReadOutcome::NoThermometer};

  try {
    std::vector<std::chrono::microseconds> times;
    for (DeviceReading& device : thermometers) {
      readPowerSupply(device);
      times.push_back(ThermometerConversionTime(device.code[0], readScratchpad(device)));
    }
    // Read slots would take a parasite-powered device's power, or an unknown one's.
    const bool poll = std::all_of(thermometers.begin(), thermometers.end(),
                                  [](const DeviceReading& d) { return d.parasitePowered == false; });
    const bool allDone = wholeBus ? convertAll(*std::max_element(times.begin(), times.end()), poll)
                                  : convertEach(thermometers, times, poll);
    for (size_t i = 0; i < thermometers.size(); ++i) {
      if (allDone || convertOne(thermometers[i].code, times[i], poll)) readTemperature(thermometers[i]);
      else thermometers[i].reading = {ReadingKind::NotConverted};
    }
    // A device that restarted during the conversion gets one more.
    for (size_t i = 0; i < thermometers.size(); ++i) {
      if (thermometers[i].reading.kind != ReadingKind::PowerOnValue) continue;
      if (convertOne(thermometers[i].code, times[i], poll)) readTemperature(thermometers[i]);
      else thermometers[i].reading = {ReadingKind::NotConverted};
    }
  } catch (const DeviceStepFailed& failed) {
    return {readOutcome(failed.outcome)};
  }
  return {BusReadOutcome::Read, std::move(thermometers)};
}

// A device that does not answer its reset is left without one; the bus goes on.
void ThermometerReader::readPowerSupply(DeviceReading& device) {
  std::string echoes;
  if (!sent(device.code, kReadPowerSupply, ReadSlots(1), echoes)) return;
  // A parasite-powered device pulls the slot low.
  device.parasitePowered = !sampledBit(echoes.back());
  device.shortestHold = ShorterHold(device.shortestHold, ShortestHold(echoes));
}

Scratchpad ThermometerReader::readScratchpad(DeviceReading& device) {
  Scratchpad bytes;
  bytes.fill(0xFF);  // what a bus without the device reads
  std::string read;
  if (!sent(device.code, kReadScratchpad, ReadSlots(kScratchpadSlots), read)) return bytes;
  for (int slot = 0; slot < kScratchpadSlots; ++slot)
    if (!sampledBit(read[slot])) bytes[slot / 8] &= static_cast<uint8_t>(~(1u << (slot % 8)));
  device.shortestHold = ShorterHold(device.shortestHold, ShortestHold(read));
  return bytes;
}

// False when polling found a device still busy at the limit.
// Without polling a parasite-powered device may be converting: the strong pull-up feeds it.
bool ThermometerReader::convertAll(std::chrono::microseconds time, bool poll) {
  const std::string slots = SlotBytes(kSkipRom) + SlotBytes(kConvertT);
  try {
    bus_.reset();
    if (!poll) {
      bus_.exchangePowered(slots, time);
      return true;
    }
    bus_.exchange(slots);
  } catch (const DeviceStepFailed& failed) {
    if (failed.outcome != DeviceOutcome::NotOnBus) throw;
  }
  return awaitConversion(time, poll);
}

// False when they are to be converted one at a time: on parasite power, or when the
// last was still busy at its limit.
bool ThermometerReader::convertEach(const std::vector<DeviceReading>& thermometers,
                                    const std::vector<std::chrono::microseconds>& times, bool poll) {
  if (!poll) return false;
  std::vector<size_t> order(thermometers.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return times[a] < times[b]; });
  std::string echoes;
  for (const size_t i : order) sent(thermometers[i].code, kConvertT, {}, echoes);
  return awaitConversion(times[order.back()], poll);
}

bool ThermometerReader::convertOne(const RomCode& code, std::chrono::microseconds time, bool poll) {
  if (!poll) {
    try {
      AddressedDevice(master_, code, idleWait_, stopRequested_).sendPowered(kConvertT, time);
    } catch (const DeviceStepFailed& failed) {
      if (failed.outcome != DeviceOutcome::NotOnBus) throw;
    }
    return true;
  }
  std::string echoes;
  sent(code, kConvertT, {}, echoes);
  return awaitConversion(time, poll);
}

// The limit counts the waits alone: the read slots between them take microseconds.
bool ThermometerReader::awaitConversion(std::chrono::microseconds time, bool poll) {
  if (!poll) {
    bus_.idle(time);
    return true;
  }
  for (const std::chrono::microseconds wait : ConversionPollWaits(time)) {
    bus_.idle(wait);
    if (sampledBit(bus_.exchange(ReadSlots(1)).back())) return true;
  }
  return false;
}

void ThermometerReader::readTemperature(DeviceReading& device) {
  const Scratchpad bytes = readScratchpad(device);
  device.reading = ReadThermometer(device.code[0], bytes);
  const bool sound = CheckScratchpad(bytes) == ScratchpadCheck::Sound;
  device.config = sound ? std::optional(ConfigFromScratchpad(device.code[0], bytes)) : std::nullopt;
  device.inAlarm = sound && ScratchpadInAlarm(device.code[0], bytes);
}

// The command to one device, its slots' echoes in `echoes`; false when nothing answered
// the reset.
bool ThermometerReader::sent(const RomCode& code, uint8_t command, const std::string& slots, std::string& echoes) {
  try {
    echoes = AddressedDevice(master_, code, idleWait_, stopRequested_).send(command, slots);
    return true;
  } catch (const DeviceStepFailed& failed) {
    if (failed.outcome != DeviceOutcome::NotOnBus) throw;
    return false;
  }
}

BusReadOutcome ThermometerReader::readOutcome(DeviceOutcome outcome) {
  switch (outcome) {
    case DeviceOutcome::LineHeldLow: return BusReadOutcome::LineHeldLow;
    case DeviceOutcome::NoEcho: return BusReadOutcome::NoEcho;
    case DeviceOutcome::Stopped: return BusReadOutcome::Stopped;
    default: return BusReadOutcome::Read;
  }
}

std::string BusReadingSummaryText(const BusReading& reading) {
  switch (reading.outcome) {
    case BusReadOutcome::NoThermometer: return "No thermometer on the bus.";
    case BusReadOutcome::LineHeldLow: return "The line is held low: a short circuit or no pull-up.";
    case BusReadOutcome::NoEcho: return "No echo: check the adapter and the port.";
    case BusReadOutcome::Stopped: return "Reading stopped.";
    case BusReadOutcome::Read: break;
  }
  const size_t count = reading.readings.size();
  const auto ms = std::chrono::round<std::chrono::milliseconds>(reading.elapsed).count();
  bool othersToo = false;
  for (const DeviceReading& device : reading.readings) othersToo = othersToo || device.family.has_value();
  const char* what = othersToo ? (count == 1 ? " device" : " devices") : (count == 1 ? " thermometer" : " thermometers");
  return std::to_string(count) + what + " read, " + std::to_string(ms) + " ms";
}

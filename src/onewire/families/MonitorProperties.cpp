#include "MonitorProperties.h"

#include <functional>

#include "DeviceErrors.h"
#include "DeviceMemory.h"
#include "Ds2423Counter.h"
#include "Ds2438Monitor.h"
#include "Ds2450Converter.h"
#include "FamilyValueText.h"
#include "HexText.h"

namespace {

// Tries once more when the answer broke the protocol; the error's text when it did twice.
template <typename Read>
std::optional<std::string> readTwice(Read read, std::string& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      read();
      return std::nullopt;
    } catch (const DeviceAnswerError& answer) {
      error = answer.what();
    } catch (const WriteNotTakenError& notTaken) {
      error = notTaken.what();
    }
  }
  return error;
}

std::vector<PropertyValue> valuesOrError(const std::vector<std::string>& names,
                                         const std::function<std::string(const std::string&)>& value,
                                         const std::optional<std::string>& error) {
  std::vector<PropertyValue> values;
  for (const std::string& name : names) {
    if (error) values.push_back({name, {}, *error});
    else values.push_back({name, value(name), {}});
  }
  return values;
}

PropertyValue batteryValue(const BatteryMonitorReading& reading, const std::string& name) {
  if (name == "temperature") return {name, DecimalText(reading.celsius, 5), {}};
  if (name == "VDD") return {name, DecimalText(reading.vdd, 2), {}};
  if (name == "VAD") return {name, DecimalText(reading.vad, 2), {}};
  try {
    return {name, DecimalText(Hih4000Humidity(reading), 1), {}};
  } catch (const DeviceAnswerError& noSupply) {
    return {name, {}, noSupply.what()};
  }
}

}  // namespace

std::vector<PropertyValue> GetMonitorProperties(DeviceLink& link, const std::vector<std::string>& names) {
  const uint8_t family = link.code()[0];
  std::string message;
  if (const MemoryLayout* layout = FindMemoryLayout(family)) {
    Bytes memory;
    const auto error = readTwice([&] { memory = DeviceMemory(link, *layout).read(); }, message);
    return valuesOrError(names, [&](const std::string&) { return HexText(memory.data(), memory.size()); }, error);
  }
  if (family == 0x1D) {
    CounterReading counters;
    const auto error = readTwice([&] { counters = Ds2423Counter(link).read(); }, message);
    return valuesOrError(
        names, [&](const std::string& name) { return std::to_string(name == "counter.A" ? counters.a : counters.b); },
        error);
  }
  if (family == 0x20) {
    AdConverterReading converted;
    const auto error = readTwice([&] { converted = Ds2450Converter(link).read(); }, message);
    return valuesOrError(
        names, [&](const std::string& name) { return DecimalText(converted.volts[static_cast<size_t>(name.back() - 'A')], 4); },
        error);
  }
  BatteryMonitorReading reading;
  const auto error = readTwice([&] { reading = Ds2438Monitor(link).read(); }, message);
  std::vector<PropertyValue> values;
  for (const std::string& name : names) values.push_back(error ? PropertyValue{name, {}, *error} : batteryValue(reading, name));
  return values;
}

#include "MonitorProperties.h"

#include <algorithm>

#include "DeviceErrors.h"
#include "DeviceMemory.h"
#include "FamilyValueText.h"
#include "HexText.h"

namespace {

template <typename ValueOf>
std::vector<PropertyValue> valuesOf(const std::vector<std::string>& names, ValueOf value) {
  std::vector<PropertyValue> values;
  for (const std::string& name : names) values.push_back(value(name));
  return values;
}

// The values a reading gives, or each name with the reason when the device's answer broke
// the protocol twice or it did not take a setting the reading needs.
template <typename Read, typename Values>
std::vector<PropertyValue> readValues(DeviceLink& link, const std::vector<std::string>& names, Read read,
                                      Values values) {
  std::string error;
  try {
    return values(ReadTwice(link, read), names);
  } catch (const DeviceAnswerError& broken) {
    error = broken.what();
  } catch (const WriteNotTakenError& notTaken) {
    error = notTaken.what();
  }
  return valuesOf(names, [&](const std::string& name) { return PropertyValue{name, {}, error}; });
}

std::vector<PropertyValue> memoryValues(const Bytes& memory, const std::vector<std::string>& names) {
  return valuesOf(names, [&](const std::string& name) {
    return PropertyValue{name, HexText(memory.data(), memory.size()), {}};
  });
}

}  // namespace

std::vector<PropertyValue> CounterValues(const CounterReading& counts, const std::vector<std::string>& names) {
  return valuesOf(names, [&](const std::string& name) {
    return PropertyValue{name, std::to_string(name == "counter.A" ? counts.a : counts.b), {}};
  });
}

std::vector<PropertyValue> BatteryMonitorValues(const BatteryMonitorReading& reading,
                                                const std::vector<std::string>& names) {
  return valuesOf(names, [&](const std::string& name) -> PropertyValue {
    if (name == "temperature") return {name, DecimalText(reading.celsius, 5), {}};
    if (name == "VDD") return {name, DecimalText(reading.vdd, 2), {}};
    if (name == "VAD") return {name, DecimalText(reading.vad, 2), {}};
    try {
      return {name, DecimalText(Hih4000Humidity(reading), 1), {}};
    } catch (const DeviceAnswerError& noSupply) {
      return {name, {}, noSupply.what()};
    }
  });
}

std::vector<PropertyValue> AdConverterValues(const AdConverterReading& reading, const std::vector<std::string>& names) {
  return valuesOf(names, [&](const std::string& name) {
    return PropertyValue{name, DecimalText(reading.volts[static_cast<size_t>(name.back() - 'A')], 4), {}};
  });
}

std::vector<PropertyValue> GetMonitorProperties(DeviceLink& link, const std::vector<std::string>& names) {
  const uint8_t family = link.code()[0];
  if (const MemoryLayout* layout = FindMemoryLayout(family))
    return readValues(link, names, [&] { return DeviceMemory(link, *layout).read(); }, memoryValues);
  if (family == 0x1D) return readValues(link, names, [&] { return Ds2423Counter(link).read(); }, CounterValues);
  if (family == 0x20) return readValues(link, names, [&] { return Ds2450Converter(link).read(); }, AdConverterValues);
  // Humidity is VAD against VDD.
  const auto asked = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  const BatteryMonitorInputs inputs{asked("VDD") || asked("humidity"), asked("VAD") || asked("humidity")};
  return readValues(link, names, [&] { return Ds2438Monitor(link).read(inputs); }, BatteryMonitorValues);
}

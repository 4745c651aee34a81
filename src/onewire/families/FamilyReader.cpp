#include "FamilyReader.h"

#include "DeviceErrors.h"
#include "DeviceLink.h"
#include "Ds2423Counter.h"
#include "Ds2438Monitor.h"
#include "Ds2450Converter.h"
#include "FamilyProperties.h"
#include "FamilyValueText.h"
#include "SwitchProperties.h"

namespace {

std::vector<std::string> propertyNames(uint8_t family) {
  std::vector<std::string> names;
  for (const FamilyProperty& property : FamilyPropertiesOf(family)) names.push_back(property.name);
  return names;
}

FamilyReading switchReading(DeviceLink& link) {
  const SwitchState state = ReadSwitch(link);
  return {SwitchStateText(state), SwitchProperties(state, propertyNames(link.code()[0])), {}};
}

FamilyReading counterReading(DeviceLink& link) {
  Ds2423Counter counter(link);
  CounterReading counts;
  try {
    counts = counter.read();
  } catch (const DeviceAnswerError&) {
    counts = counter.read();
  }
  return {CounterReadingText(counts),
          {{"counter.A", std::to_string(counts.a), {}}, {"counter.B", std::to_string(counts.b), {}}},
          {}};
}

FamilyReading monitorReading(DeviceLink& link) {
  Ds2438Monitor monitor(link);
  BatteryMonitorReading reading;
  try {
    reading = monitor.read();
  } catch (const DeviceAnswerError&) {
    reading = monitor.read();
  }
  FamilyReading result{BatteryMonitorReadingText(reading),
                       {{"temperature", DecimalText(reading.celsius, 5), {}},
                        {"VDD", DecimalText(reading.vdd, 2), {}},
                        {"VAD", DecimalText(reading.vad, 2), {}}},
                       {}};
  try {
    result.values.push_back({"humidity", DecimalText(Hih4000Humidity(reading), 1), {}});
  } catch (const DeviceAnswerError& noSupply) {
    result.values.push_back({"humidity", {}, noSupply.what()});
  }
  return result;
}

FamilyReading converterReading(DeviceLink& link) {
  Ds2450Converter converter(link);
  AdConverterReading reading;
  try {
    reading = converter.read();
  } catch (const DeviceAnswerError&) {
    reading = converter.read();
  }
  FamilyReading result{AdConverterReadingText(reading), {}, {}};
  for (size_t channel = 0; channel < reading.volts.size(); ++channel)
    result.values.push_back({std::string("volt.") + static_cast<char>('A' + channel), DecimalText(reading.volts[channel], 4), {}});
  return result;
}

FamilyReading readOne(DeviceLink& link) {
  try {
    if (IsSwitchFamily(link.code()[0])) return switchReading(link);
    if (link.code()[0] == 0x1D) return counterReading(link);
    if (link.code()[0] == 0x20) return converterReading(link);
    return monitorReading(link);
  } catch (const DeviceAnswerError& broken) {
    return {{}, {}, broken.what()};
  } catch (const WriteNotTakenError& notTaken) {
    return {{}, {}, notTaken.what()};
  }
}

}  // namespace

bool HasFamilyReading(uint8_t family) {
  return IsSwitchFamily(family) || family == 0x1D || family == 0x20 || family == 0x26;
}

FamilyReadings ReadFamilyValues(BusMaster& master, const AddressedDevice::IdleWait& idleWait,
                                const AddressedDevice::StopRequest& stopRequested,
                                const std::vector<RomCode>& devices) {
  FamilyReadings result;
  for (const RomCode& code : devices) {
    if (!HasFamilyReading(code[0])) continue;
    AddressedDevice device(master, code, idleWait, stopRequested);
    DeviceLink link(device, master);
    DeviceReading reading{code};
    try {
      reading.family = readOne(link);
    } catch (const DeviceStepFailed& failed) {
      if (failed.outcome != DeviceOutcome::NotOnBus) {
        result.outcome = failed.outcome;
        return result;
      }
      reading.family = FamilyReading{{}, {}, DeviceOutcomeText(failed.outcome)};
    }
    result.readings.push_back(std::move(reading));
  }
  return result;
}

#include "FamilyReader.h"

#include "DeviceErrors.h"
#include "DeviceLink.h"
#include "FamilyProperties.h"
#include "MonitorProperties.h"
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
  const CounterReading counts = ReadTwice(link, [&] { return Ds2423Counter(link).read(); });
  return {CounterReadingText(counts), CounterValues(counts, propertyNames(link.code()[0])), {}};
}

FamilyReading monitorReading(DeviceLink& link) {
  const BatteryMonitorReading reading = ReadTwice(link, [&] { return Ds2438Monitor(link).read(); });
  return {BatteryMonitorReadingText(reading), BatteryMonitorValues(reading, propertyNames(link.code()[0])), {}};
}

FamilyReading converterReading(DeviceLink& link) {
  const AdConverterReading reading = ReadTwice(link, [&] { return Ds2450Converter(link).read(); });
  return {AdConverterReadingText(reading), AdConverterValues(reading, propertyNames(link.code()[0])), {}};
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
    DeviceLink link(device);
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

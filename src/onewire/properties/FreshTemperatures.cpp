/*
 * Reads fresh temperatures of several thermometers and turns each result into the PropertiesResult
 * that DeviceProperties::get would give. ReadFreshTemperatures searches the bus only when its
 * devices are unknown and two or more codes are asked. It then picks one of three reads: a
 * whole-bus conversion, a single get, or one conversion for each device. take first gives every
 * asked code the bus's outcome, then lets each device reading overwrite its own entry.
 */
#include "FreshTemperatures.h"

#include <algorithm>

#include "BusSearch.h"
#include "ThermometerReader.h"
#include "Thermometers.h"

namespace {

// Any bus outcome other than these three counts as Done, so an asked code with no reading keeps a
// Done result with no values.
DeviceOutcome outcomeOf(BusReadOutcome outcome) {
  switch (outcome) {
    case BusReadOutcome::LineHeldLow: return DeviceOutcome::LineHeldLow;
    case BusReadOutcome::NoEcho: return DeviceOutcome::NoEcho;
    case BusReadOutcome::Stopped: return DeviceOutcome::Stopped;
    default: return DeviceOutcome::Done;
  }
}

PropertiesResult resultOf(const DeviceReading& device) {
  // A device that did not answer is NotOnBus. A temperature becomes its °C text, and any other
  // reading becomes the temperature's error text.
  if (device.reading.kind == ReadingKind::NoAnswer) return {DeviceOutcome::NotOnBus};
  if (device.reading.kind == ReadingKind::Temperature)
    return {DeviceOutcome::Done, {{"temperature", CelsiusText(device.reading), {}}}};
  return {DeviceOutcome::Done, {{"temperature", {}, ReadingText(device.reading)}}};
}

void take(const BusReading& read, const std::vector<RomCode>& codes, FreshTemperatureReads& reads) {
  // Codes go in before readings, so a reading replaces its code's bus-wide outcome and codes
  // without one keep it.
  for (const RomCode& code : codes) reads.results[code] = {outcomeOf(read.outcome)};
  for (const DeviceReading& device : read.readings) reads.results[device.code] = resultOf(device);
}

}  // namespace

bool ConvertTheWholeBus(const std::vector<RomCode>& asked, const std::vector<RomCode>& bus) {
  const auto thermometers = std::count_if(bus.begin(), bus.end(), [](const RomCode& c) { return IsThermometerFamily(c[0]); });
  // Only thermometers on the bus are counted. With 5 on the bus, asking for 3 gives 6 > 5, one
  // conversion for the bus; asking for 2 gives 4 > 5, false.
  return asked.size() >= 2 && 2 * static_cast<long>(asked.size()) > thermometers;
}

FreshTemperatureReads ReadFreshTemperatures(BusMaster& master, AddressedDevice::IdleWait idleWait,
                                            AddressedDevice::StopRequest stopRequested,
                                            const std::vector<RomCode>& codes,
                                            std::optional<std::vector<RomCode>> bus) {
  FreshTemperatureReads reads;
  // One device converts on its own whatever the bus holds: no search for it.
  if (!bus && codes.size() >= 2) {
    reads.search = BusSearch(master, idleWait, stopRequested).run({});
    const SearchOutcome found = reads.search->outcome;
    // A search that found no presence still yields a known bus. Any other outcome leaves the bus
    // unknown, so the read falls to get or readEach.
    if (found == SearchOutcome::Devices || found == SearchOutcome::NoPresence) bus = FoundCodes(*reads.search);
  }
  if (bus && ConvertTheWholeBus(codes, *bus)) {
    take(ThermometerReader(master, idleWait, stopRequested).readAll(codes), codes, reads);
    return reads;
  }
  // A single code is always read through get, whether the bus is known or not.
  if (codes.size() == 1) {
    reads.results[codes[0]] = DeviceProperties(master, idleWait, stopRequested).get(codes[0], {"temperature"});
    return reads;
  }
  take(ThermometerReader(master, idleWait, stopRequested).readEach(codes), codes, reads);
  return reads;
}

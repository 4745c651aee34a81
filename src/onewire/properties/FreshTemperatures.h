#pragma once
// Fresh temperatures of several thermometers that were asked for together, served by as
// few conversions as the bus allows: when they are all the bus's thermometers or most of
// them, one Skip ROM Convert T for the bus (ThermometerReader) and a scratchpad read
// each; otherwise one conversion each after Match ROM, all at once where they have their
// own supply (ThermometerReader::readEach). A bus not known yet is searched first, and the
// search is handed back.

#include <map>
#include <optional>
#include <vector>

#include "DeviceProperties.h"
#include "RomSearch.h"

struct FreshTemperatureReads {
  // Each code's `temperature`, as DeviceProperties::get gives it.
  std::map<RomCode, PropertiesResult> results;
  std::optional<SearchResult> search;  // the search made for a bus not known
};

// `bus` is the bus's devices as last found, when known. The codes are thermometers'.
FreshTemperatureReads ReadFreshTemperatures(BusMaster& master, AddressedDevice::IdleWait idleWait,
                                            AddressedDevice::StopRequest stopRequested,
                                            const std::vector<RomCode>& codes,
                                            std::optional<std::vector<RomCode>> bus);

// True when one conversion of the whole bus suits the asked thermometers: at least two, and
// more than half of the bus's thermometers.
bool ConvertTheWholeBus(const std::vector<RomCode>& asked, const std::vector<RomCode>& bus);

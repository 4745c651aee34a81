#pragma once
// Turns repeated searches of the bus into arrivals and departures. A device is gone
// only after two complete searches in a row missed it, so a wobbly touch is no
// departure; each arrival and each departure is announced once. Time is passed in.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "PropertyValue.h"
#include "ReadSlotHold.h"
#include "RomCodeDecoder.h"
#include "RomSearch.h"

// Alarm: a reading that set the thermometer's alarm flag (outside its limits).
enum class DeviceEventKind { Arrived, Left, Reading, Alarm };

struct DeviceEvent {
  std::chrono::system_clock::time_point time;
  DeviceEventKind kind = DeviceEventKind::Arrived;
  RomCode code{};
  std::string reading;  // a Reading's or an Alarm's text; empty for the others
  std::vector<PropertyValue> values;  // what the reading gave, by property name
};

struct WatchedDevice {
  RomCode code{};
  bool crcCorrect = false;  // as the latest search that found it said
  std::chrono::system_clock::time_point firstSeen;
  std::chrono::system_clock::time_point lastSeen;
  bool present = true;  // false: "gone"
  int missedSearches = 0;  // in a row, since it was last seen
  std::optional<HoldRange> shortestHold;  // of its 0 bits, over every search that found it
};

class DeviceWatcher {
 public:
  static constexpr int kMissesForDeparture = 2;

  // Takes one search. A device counts as missed only by a search that ran to its end
  // (outcome Devices or NoPresence) or, unfinished, walked past its branch; any other
  // outcome changes nothing. Returns the events it caused:
  // arrivals in the order found, then departures in the order first seen.
  std::vector<DeviceEvent> update(const SearchResult& result,
                                  std::chrono::system_clock::time_point now);
  // Devices found part-way through a search (KnownBusSearch's new branches): the arrivals
  // of those not present, told now; the search's own update then finds them present.
  std::vector<DeviceEvent> announce(const std::vector<FoundDevice>& found,
                                    std::chrono::system_clock::time_point now);

  // Every device ever seen, in the order first seen.
  const std::vector<WatchedDevice>& devices() const { return devices_; }
  void clear() { devices_.clear(); }

 private:
  WatchedDevice* find(const RomCode& code);
  // Takes a device found; an arrival when it is new or was gone.
  std::optional<DeviceEvent> take(const FoundDevice& found, std::chrono::system_clock::time_point now);

  std::vector<WatchedDevice> devices_;
};

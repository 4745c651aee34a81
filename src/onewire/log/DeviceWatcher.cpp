/*
 * Keeps every device ever seen, in first-seen order, and compares each search with that list. take
 * records a found device and reports an arrival when it is new or was gone. update also counts
 * consecutive misses and turns enough of them into a departure, while announce only takes devices.
 */
#include "DeviceWatcher.h"

#include <algorithm>

WatchedDevice* DeviceWatcher::find(const RomCode& code) {
  const auto it = std::find_if(devices_.begin(), devices_.end(),
                               [&](const WatchedDevice& d) { return d.code == code; });
  // The pointer is into devices_, so it holds only until the vector grows.
  return it == devices_.end() ? nullptr : &*it;
}

std::optional<DeviceEvent> DeviceWatcher::take(const FoundDevice& found,
                                               std::chrono::system_clock::time_point now) {
  WatchedDevice* device = find(found.code);
  if (!device) {
    // A new device starts present, with no misses and with first and last seen both now.
    devices_.push_back({found.code, found.crcCorrect, now, now, true, 0, found.shortestHold});
    return DeviceEvent{now, DeviceEventKind::Arrived, found.code};
  }
  device->crcCorrect = found.crcCorrect;
  device->lastSeen = now;
  device->missedSearches = 0;
  device->shortestHold = ShorterHold(device->shortestHold, found.shortestHold);
  // A device already present is refreshed silently; resetting missedSearches makes only misses in
  // a row count toward a departure.
  if (device->present) return std::nullopt;
  device->present = true;
  return DeviceEvent{now, DeviceEventKind::Arrived, found.code};
}

std::vector<DeviceEvent> DeviceWatcher::update(const SearchResult& result,
                                               std::chrono::system_clock::time_point now) {
  std::vector<DeviceEvent> events;
  // For any other outcome no device is touched and no event returned.
  if (result.outcome != SearchOutcome::Devices && result.outcome != SearchOutcome::NoPresence &&
      result.outcome != SearchOutcome::Unfinished)
    return events;  // a stopped or failed search says nothing about who is missing

  for (const FoundDevice& found : result.devices)
    if (const auto arrival = take(found, now)) events.push_back(*arrival);
  for (WatchedDevice& device : devices_) {
    const bool found = std::any_of(result.devices.begin(), result.devices.end(),
                                   [&](const FoundDevice& d) { return d.code == device.code; });
    // Skipped: found this time, already gone, or not passed by this search according to
    // SearchPassedCode.
    if (found || !device.present || !SearchPassedCode(result, device.code)) continue;
    // With 2 as the limit, the first miss makes the count 1 and the device stays present; the
    // second makes it 2 and it leaves. A find in between resets it to 0.
    if (++device.missedSearches < kMissesForDeparture) continue;
    device.present = false;
    events.push_back({now, DeviceEventKind::Left, device.code});
  }
  return events;
}

std::vector<DeviceEvent> DeviceWatcher::announce(const std::vector<FoundDevice>& found,
                                                 std::chrono::system_clock::time_point now) {
  std::vector<DeviceEvent> events;
  for (const FoundDevice& device : found)
    if (const auto arrival = take(device, now)) events.push_back(*arrival);
  return events;
}

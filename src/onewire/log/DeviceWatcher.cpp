#include "DeviceWatcher.h"

#include <algorithm>

WatchedDevice* DeviceWatcher::find(const RomCode& code) {
  const auto it = std::find_if(devices_.begin(), devices_.end(),
                               [&](const WatchedDevice& d) { return d.code == code; });
  return it == devices_.end() ? nullptr : &*it;
}

std::vector<DeviceEvent> DeviceWatcher::update(const SearchResult& result,
                                               std::chrono::system_clock::time_point now) {
  std::vector<DeviceEvent> events;
  if (result.outcome != SearchOutcome::Devices && result.outcome != SearchOutcome::NoPresence &&
      result.outcome != SearchOutcome::Unfinished)
    return events;  // a stopped or failed search says nothing about who is missing

  std::vector<bool> seen(devices_.size(), false);
  for (const FoundDevice& found : result.devices) {
    WatchedDevice* device = find(found.code);
    if (!device) {
      devices_.push_back({found.code, found.crcCorrect, now, now, true, 0, found.shortestHold});
      seen.push_back(true);
      events.push_back({now, DeviceEventKind::Arrived, found.code});
      continue;
    }
    seen[device - devices_.data()] = true;
    device->crcCorrect = found.crcCorrect;
    device->lastSeen = now;
    device->missedSearches = 0;
    device->shortestHold = ShorterHold(device->shortestHold, found.shortestHold);
    if (!device->present) {
      device->present = true;
      events.push_back({now, DeviceEventKind::Arrived, found.code});
    }
  }
  for (size_t i = 0; i < devices_.size(); ++i) {
    WatchedDevice& device = devices_[i];
    if (seen[i] || !device.present || !SearchPassedCode(result, device.code)) continue;
    if (++device.missedSearches < kMissesForDeparture) continue;
    device.present = false;
    events.push_back({now, DeviceEventKind::Left, device.code});
  }
  return events;
}

#pragma once
// The bus last seen on a port, for a search of the whole bus to verify (KnownBusSearch)
// instead of walking it from nothing: most buses are as the tool left them. The first
// search on a port takes the list an earlier run kept in the cache; each search of the
// whole bus that ran to its end (or found nobody) is kept there for the next run when
// it differs from the list kept. A changed bus is still found as a full search finds it.
// Used by one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KnownBusCache.h"
#include "RomSearch.h"

class LastSeenBus {
 public:
  // Without a cache nothing is kept, and every first search walks the bus.
  explicit LastSeenBus(std::shared_ptr<const KnownBusCache> cache = {});
  // On the cache in the user's cache folder.
  static LastSeenBus inUserCache();

  // What the first search on `portName` verifies: the list kept for the port, given
  // once; empty when none is kept or the port has been searched already.
  std::vector<RomCode> firstSearchList(const std::string& portName);
  // Takes a search of the whole bus on `portName`.
  void searched(const std::string& portName, const SearchResult& result);

 private:
  void startOn(const std::string& port);

  std::shared_ptr<const KnownBusCache> cache_;
  std::string port_;                          // the device path searched last
  std::optional<std::vector<RomCode>> kept_;  // as the cache holds it for port_, when known
};

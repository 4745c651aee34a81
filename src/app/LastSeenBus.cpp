#include "LastSeenBus.h"

#include "IniFileSystem.h"
#include "PortNames.h"

LastSeenBus::LastSeenBus(std::shared_ptr<const KnownBusCache> cache) : cache_(std::move(cache)) {}

LastSeenBus LastSeenBus::inUserCache() {
  static TIniFileSystem fileSystem;  // no state of its own: shared by every cache
  return LastSeenBus(std::make_shared<const KnownBusCache>(KnownBusCache::userFolder(), fileSystem));
}

std::vector<RomCode> LastSeenBus::firstSearchList(const std::string& portName) {
  const std::string port = devicePathForPort(portName);
  if (!cache_ || port == port_) return {};
  startOn(port);
  kept_ = cache_->load(port);
  return *kept_;
}

// Only a search that saw the whole bus tells what is on it.
void LastSeenBus::searched(const std::string& portName, const SearchResult& result) {
  if (!cache_) return;
  if (result.outcome != SearchOutcome::Devices && result.outcome != SearchOutcome::NoPresence) return;
  const std::string port = devicePathForPort(portName);
  if (port != port_) startOn(port);
  const std::vector<RomCode> found = FoundCodes(result);
  if (kept_ == found) return;
  cache_->save(port, found);
  kept_ = found;
}

void LastSeenBus::startOn(const std::string& port) {
  port_ = port;
  kept_.reset();
}

#pragma once
// The one place that assembles a search of the bus, for the shell and the Devices window
// alike: all devices, one family's, or those in alarm. An alarm search first converts
// every thermometer at once (Skip ROM 0xCC + Convert T 0x44) and waits the longest
// conversion time with the line idle, so that each alarm flag is fresh.

#include <chrono>
#include <functional>

#include "BusMaster.h"
#include "RomSearch.h"

class BusSearch {
 public:
  using StopRequest = std::function<bool()>;
  // Leaves the bus idle (high) for the given time; false when a stop request cut it short.
  using IdleWait = std::function<bool(std::chrono::microseconds)>;

  BusSearch(BusMaster& master, IdleWait idleWait, StopRequest stopRequested = {});

  // Port failures of the exchange pass through. The round trips and time include the
  // conversion of an alarm search.
  SearchResult run(SearchScope scope = {});

 private:
  // The outcome that ends the search before it began, if the conversion ran into one.
  std::optional<SearchOutcome> convertAll();

  BusMaster& master_;
  IdleWait idleWait_;
  StopRequest stopRequested_;
};

#include "BusSearch.h"

#include "OneWireCodec.h"
#include "Thermometers.h"

namespace {

constexpr uint8_t kSkipRom = 0xCC;
constexpr uint8_t kConvertT = 0x44;

}  // namespace

BusSearch::BusSearch(BusMaster& master, IdleWait idleWait, StopRequest stopRequested)
    : master_(master), idleWait_(std::move(idleWait)), stopRequested_(std::move(stopRequested)) {}

SearchResult BusSearch::run(SearchScope scope) {
  const auto start = std::chrono::steady_clock::now();
  const int roundTripsBefore = master_.roundTrips();
  std::optional<SearchOutcome> ended;
  if (scope.kind == SearchScope::Kind::Alarm) ended = convertAll();
  SearchResult result;
  if (ended) result.outcome = *ended;
  else result = RomSearch(master_, stopRequested_, scope).run();
  result.roundTrips = master_.roundTrips() - roundTripsBefore;
  result.elapsed = std::chrono::steady_clock::now() - start;
  return result;
}

// Which thermometers are on the bus is not known before the search: the wait is the
// longest any of them takes.
std::optional<SearchOutcome> BusSearch::convertAll() {
  if (stopRequested_ && stopRequested_()) return SearchOutcome::Stopped;
  switch (master_.reset()) {
    case ResetOutcome::Presence: break;
    case ResetOutcome::NoPresence: return SearchOutcome::NoPresence;
    case ResetOutcome::LineHeldLow: return SearchOutcome::LineHeldLow;
    case ResetOutcome::NoEcho: return SearchOutcome::NoEcho;
  }
  // Their power is not known either: the strong pull-up, where the adapter has one.
  const bool armed = master_.armStrongPullup(kLongestConversionTime);
  std::optional<SearchOutcome> ended;
  try {
    master_.exchangeSlots(SlotBytes(kSkipRom) + SlotBytes(kConvertT));
    if (!idleWait_(kLongestConversionTime)) ended = SearchOutcome::Stopped;
  } catch (const NoEchoError&) {
    ended = SearchOutcome::NoEcho;
  }
  if (armed) master_.endStrongPullup();
  return ended;
}

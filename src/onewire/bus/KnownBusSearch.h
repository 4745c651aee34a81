#pragma once
// A search of a bus known beforehand (by the watch's last search, or as last seen on the
// port): one verification pass per device expected, in the order a search meets them. After its reset a pass goes out whole in one write: the
// Search ROM command, then for all 64 bits the two read slots and the direction of the
// code expected. The echoes are then checked bit by bit against what the known codes
// along that path must answer:
//  - a device taking every direction confirms the code: 2 round trips;
//  - devices answering a value that no known code along the path has sit on a branch
//    the known codes lack: it is searched, bit by bit, right after that pass, and the
//    devices found there are told at once, before the other passes (a watch reports a
//    device touched to the reader without waiting for the rest of its turn);
//  - no device taking a direction: the device expected is gone (a known device on the
//    other branch has a pass of its own);
//  - no presence, both read bits 1 (a device left during the pass) or a short echo: the
//    tick is the normal search's.
// A device that arrives during a tick answers from its first reset on: this tick's
// later passes see it, or else the next tick's.

#include <functional>
#include <optional>
#include <vector>

#include "BusMaster.h"
#include "ReadSlotHold.h"
#include "RomSearch.h"

// What a watch knows of the bus after a search: the codes found, when it ran to its end.
std::vector<RomCode> KnownBus(const SearchResult& result);

class KnownBusSearch {
 public:
  using StopRequest = std::function<bool()>;
  // The devices found below a new branch, as soon as they are.
  using NewDevices = std::function<void(const std::vector<FoundDevice>&)>;

  explicit KnownBusSearch(BusMaster& master, StopRequest stopRequested = {}, NewDevices newDevices = {});

  // Searches the bus, expecting the `known` codes on it; with none, the normal search.
  // The result reads as RomSearch's. Port failures of the exchange pass through.
  SearchResult run(const std::vector<RomCode>& known);

 private:
  enum class Verdict { Confirmed, Gone, Unexpected, Stopped };

  // The codes that start with the first `bits` bits of `prefix`.
  struct Branch {
    RomCode prefix{};
    int bits = 0;
    bool operator==(const Branch&) const = default;
  };

  Verdict verify(const RomCode& expected, const std::vector<RomCode>& known,
                 std::optional<HoldRange>& hold);
  bool stopRequested() const;

  BusMaster& master_;
  StopRequest stopRequested_;
  NewDevices newDevices_;
  std::vector<Branch> newBranches_;  // found by this tick's passes
};

#pragma once
// Lists the ROM codes of every device on the bus with the Search ROM command (0xF0),
// walking the tree of codes by its discrepancies, one pass per device.
//
// Wire cost: a pass is one reset, then one round trip holding the command's eight
// slots and the two read slots of bit 1, then one round trip per bit holding the
// direction slot of that bit and the two read slots of the next, up to bit 56, whose
// direction goes with the read slots and directions of the CRC's eight bits, as the
// first 56 bits give them: 58 round trips a pass.
// A pass after the first already knows its way up to the fork it turns at: the read
// slots and directions of those bits go in the command's round trip. The echoes of
// directions written ahead must show a device taking each; where none does (the devices
// it leads to have left, or a CRC is wrong), the pass starts again, bit by bit (66 round
// trips). A pass turning at a fork before bit 56 costs 58 round trips less its bit number.
//
// A code whose CRC-8 is wrong is searched once more along the same path (a CRC written
// ahead that no device took counts as the first look); if it is still wrong it is
// listed with crcCorrect false. Both read bits high for the first bit
// of the first pass, twice, after a presence pulse is a device whose 0 bits end before
// the sample point. Both read bits high in the middle of
// a pass (the device followed has left) restarts that pass once; if it fails again, or
// the bus goes quiet part-way, the search is unfinished. The stop request is
// asked before every round trip: a caller on a user-interface thread may let its
// messages through there.
// An adapter with a search pass of its own (BusMaster::searchPass) makes each pass one
// round trip with its reset, the directions of the walk given to it whole.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BusMaster.h"
#include "ReadSlotHold.h"
#include "RomCodeDecoder.h"

enum class SearchOutcome {
  Devices,      // the search ran to its end (the list may still be empty if all left)
  NoPresence,   // nothing answered the first reset
  LineHeldLow,  // a reset echoed 0x00
  NoEcho,       // an exchange came back short
  Stopped,      // the stop request said so
  ZerosUnsampled,  // a presence pulse, but the first bit and its complement both read 1
  Unfinished,   // the bus changed too fast to walk it to its end: the devices are those found so far
};

struct FoundDevice {
  RomCode code{};  // bus order: family first, CRC last
  bool crcCorrect = false;
  // The shortest hold among the read slots in which this device sent a 0 (where others
  // sent 0s too, the longest of theirs counts: the device's own is no longer).
  std::optional<HoldRange> shortestHold;

  bool operator==(const FoundDevice&) const = default;
};

struct SearchResult {
  SearchOutcome outcome = SearchOutcome::Devices;
  std::vector<FoundDevice> devices;  // in the order found, each code once
  int roundTrips = 0;
  std::chrono::steady_clock::duration elapsed{};
  // The code of the last device found: an unfinished search walked every branch up to it.
  std::optional<RomCode> walkedTo;
};

// True when the search would have found `code` had its device rested on the bus: the
// search ran to its end, or, unfinished, walked past the branch where that code sits.
bool SearchPassedCode(const SearchResult& result, const RomCode& code);

// The codes of the devices found, in the order found.
std::vector<RomCode> FoundCodes(const SearchResult& result);

// Which devices a search lists: all; those whose alarm flag is set (Alarm Search, 0xEC,
// the same walk as Search ROM); or one family's, by the search's target setup: the walk
// starts on a path preset to the family code, so that it finds that family's lowest code
// first and the families before it cost no passes, and it ends after the family's last
// code: a pass whose last fork lies in the family code's bits is the last of the family,
// so N devices of the family cost N passes (none of the family: the one pass that leaves it).
struct SearchScope {
  enum class Kind { All, Alarm, Family };
  Kind kind = Kind::All;
  uint8_t family = 0;  // for Family

  static SearchScope alarm() { return {Kind::Alarm}; }
  static SearchScope ofFamily(uint8_t family) { return {Kind::Family, family}; }
};

class RomSearch {
 public:
  using StopRequest = std::function<bool()>;

  explicit RomSearch(BusMaster& master, StopRequest stopRequested = {}, SearchScope scope = {});

  // Searches the whole bus once. Port failures of the exchange pass through.
  SearchResult run();

 private:
  friend class KnownBusSearch;  // searches below the forks it finds new

  enum class PassEnd {
    Found, DeviceLeft, NoPresence, LineHeldLow, NoEcho, Stopped, FirstBitsHigh,
    KnownBitUnanswered,  // no device took a direction written with the command
    CrcUnanswered,       // no device took a CRC bit written ahead
    OutOfScope,          // no device below the walk's fixed bits is left
  };

  // Where the walk stands between passes.
  struct Walk {
    RomCode path{};          // the code the last pass followed
    int lastDiscrepancy = 0;  // 1-based bit of the last fork where it took 0; 0: none
    // Bits whose directions a pass before has seen devices take: they go with the command.
    int knownBits = 0;
    // Only codes that start with this many bits of the path are searched (0: all).
    int fixedBits = 0;
    bool crcAhead = true;  // the CRC's bits go out with bit 56's direction (not after a restart)
  };

  // The devices whose codes start with the first `bits` bits of `prefix`, bits that a
  // pass has just seen devices take.
  SearchResult searchBelow(const RomCode& prefix, int bits);
  SearchResult walkFrom(Walk walk);
  PassEnd searchPass(Walk& walk);
  PassEnd takeKnownBits(Walk& walk, const std::string& echoes, int& lastZeroFork);
  std::optional<PassEnd> takeAnswer(Walk& walk, int bitNumber, const std::string& pair, int& lastZeroFork,
                                    bool& direction);
  PassEnd walkBits(Walk& walk, int bitNumber, std::string pairEchoes, int lastZeroFork);
  PassEnd takeCrcAhead(Walk& walk, bool direction, int lastZeroFork);
  PassEnd adapterPass(Walk& walk);
  PassEnd walkAnswers(Walk& walk, const std::string& answers);
  void takeDirection(Walk& walk, int bitNumber, bool direction, const std::string& pairEchoes);
  static bool forkDirection(const Walk& walk, int bitNumber);
  bool stopRequested() const;

  Walk firstWalk() const;
  bool outOfScope(const RomCode& code) const;
  bool nextPassLeavesFamily(const Walk& walk) const;

  BusMaster& master_;
  StopRequest stopRequested_;
  SearchScope scope_;
  std::optional<HoldRange> passHold_;  // of the device the pass follows
};

// The line under the Devices log: "3 devices, 14 ms, 198 round trips",
// "No device answered the reset.", "The line is held low: a short circuit or no pull-up.",
// "No echo: check the adapter and the port.", "Stopped: 1 device, 5 ms, 80 round trips",
// "Unfinished, the bus changed during the search: 1 device, 9 ms, 140 round trips",
// or UnsampledZerosText().
std::string SearchSummaryText(const SearchResult& result);

#include "RomSearch.h"

#include <algorithm>

#include "OneWireCodec.h"
#include "OneWireCrc8.h"
#include "RomCodeBits.h"

namespace {

constexpr uint8_t kSearchRom = 0xF0;
constexpr uint8_t kAlarmSearch = 0xEC;
constexpr size_t kCommandSlots = 8;
constexpr size_t kSlotsPerBit = 3;  // two read slots and the direction
constexpr int kFamilyBits = 8;
constexpr int kCrcFirstBit = 57;  // the CRC is the code's last byte

std::string plural(int count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

bool sampled(char echo) { return static_cast<unsigned char>(echo) & kSampledBitMask; }

}  // namespace

bool SearchPassedCode(const SearchResult& result, const RomCode& code) {
  switch (result.outcome) {
    case SearchOutcome::Devices:
    case SearchOutcome::NoPresence: return true;
    case SearchOutcome::Unfinished:
      return result.walkedTo && !WalkedBefore(*result.walkedTo, code);
    default: return false;
  }
}

std::vector<RomCode> FoundCodes(const SearchResult& result) {
  std::vector<RomCode> codes;
  for (const FoundDevice& device : result.devices) codes.push_back(device.code);
  return codes;
}

RomSearch::RomSearch(BusMaster& master, StopRequest stopRequested, SearchScope scope)
    : master_(master), stopRequested_(std::move(stopRequested)), scope_(scope) {}

// A family's search follows the preset path at every fork (its last discrepancy lies
// beyond the last bit); the bits after the family code are 0, its lowest code.
RomSearch::Walk RomSearch::firstWalk() const {
  Walk walk;
  if (scope_.kind != SearchScope::Kind::Family) return walk;
  walk.path[0] = scope_.family;
  walk.lastDiscrepancy = kRomBits + 1;
  return walk;
}

bool RomSearch::outOfScope(const RomCode& code) const {
  return scope_.kind == SearchScope::Kind::Family && code[0] != scope_.family;
}

// The next pass turns at the last fork where this one took 0: inside the family code's
// bits, it would walk to another family.
bool RomSearch::nextPassLeavesFamily(const Walk& walk) const {
  return scope_.kind == SearchScope::Kind::Family && walk.lastDiscrepancy <= kFamilyBits;
}

bool RomSearch::stopRequested() const { return stopRequested_ && stopRequested_(); }

SearchResult RomSearch::run() { return walkFrom(firstWalk()); }

// A last discrepancy past the last bit makes the first pass follow the path at every
// fork: the prefix, then 0s, to the lowest code below it.
SearchResult RomSearch::searchBelow(const RomCode& prefix, int bits) {
  Walk walk;
  for (int bitNumber = 1; bitNumber <= bits; ++bitNumber)
    SetRomCodeBit(walk.path, bitNumber, RomCodeBit(prefix, bitNumber));
  walk.lastDiscrepancy = kRomBits + 1;
  walk.knownBits = bits;
  walk.fixedBits = bits;
  return walkFrom(walk);
}

// One pass per device; a pass that ends oddly is tried once more from where it began,
// bit by bit.
SearchResult RomSearch::walkFrom(Walk walk) {
  const auto start = std::chrono::steady_clock::now();
  const int roundTripsBefore = master_.roundTrips();
  SearchResult result;
  bool lastDevice = false;
  auto finish = [&](SearchOutcome outcome) {
    result.outcome = outcome;
    result.roundTrips = master_.roundTrips() - roundTripsBefore;
    result.elapsed = std::chrono::steady_clock::now() - start;
    return result;
  };

  while (!lastDevice) {
    walk.crcAhead = true;
    const Walk passStart = walk;
    const auto again = [&] {
      walk = passStart;
      walk.knownBits = 0;
      walk.crcAhead = false;
    };
    bool restarted = false;
    bool crcRetried = false;
    for (;;) {
      const PassEnd end = searchPass(walk);
      if (end == PassEnd::Found) {
        const bool crcCorrect = RomCodeCrcCorrect(walk.path);
        if (!crcCorrect && !crcRetried) {
          crcRetried = true;
          again();
          continue;
        }
        if (outOfScope(walk.path)) return finish(SearchOutcome::Devices);
        // A restarted pass may walk to a code found before.
        const auto known = [&](const FoundDevice& d) { return d.code == walk.path; };
        const auto found = std::find_if(result.devices.begin(), result.devices.end(), known);
        if (found == result.devices.end())
          result.devices.push_back({walk.path, crcCorrect, passHold_});
        else
          found->shortestHold = ShorterHold(found->shortestHold, passHold_);
        if (!result.walkedTo || WalkedBefore(*result.walkedTo, walk.path)) result.walkedTo = walk.path;
        lastDevice = walk.lastDiscrepancy == 0 || nextPassLeavesFamily(walk);
        break;
      }
      if (end == PassEnd::KnownBitUnanswered) {
        again();
        continue;
      }
      // The CRC is not what the first 56 bits give: the walk bit by bit is its second look.
      if (end == PassEnd::CrcUnanswered) {
        crcRetried = true;
        again();
        continue;
      }
      if (end == PassEnd::OutOfScope) return finish(SearchOutcome::Devices);
      const bool nobodyAnswersBits = end == PassEnd::FirstBitsHigh;
      // All devices answer the reset, only those in alarm the search.
      const bool noAlarm = scope_.kind == SearchScope::Kind::Alarm && result.devices.empty();
      if (nobodyAnswersBits && noAlarm) return finish(SearchOutcome::Devices);
      if ((end == PassEnd::DeviceLeft || nobodyAnswersBits) && !restarted) {
        restarted = true;
        again();
        continue;
      }
      switch (end) {
        case PassEnd::NoPresence:
          // Quiet part-way: the devices further down the tree were not walked.
          return finish(result.devices.empty() ? SearchOutcome::NoPresence : SearchOutcome::Unfinished);
        case PassEnd::LineHeldLow: return finish(SearchOutcome::LineHeldLow);
        case PassEnd::NoEcho: return finish(SearchOutcome::NoEcho);
        case PassEnd::Stopped: return finish(SearchOutcome::Stopped);
        case PassEnd::FirstBitsHigh:
          if (result.devices.empty()) return finish(SearchOutcome::ZerosUnsampled);
          [[fallthrough]];
        default: return finish(SearchOutcome::Unfinished);  // left again: the bus is in flux
      }
    }
  }
  return finish(SearchOutcome::Devices);
}

RomSearch::PassEnd RomSearch::searchPass(Walk& walk) {
  if (stopRequested()) return PassEnd::Stopped;
  passHold_.reset();
  if (master_.hasSearchPass()) return adapterPass(walk);
  switch (master_.reset()) {
    case ResetOutcome::Presence: break;
    case ResetOutcome::NoPresence: return PassEnd::NoPresence;
    case ResetOutcome::LineHeldLow: return PassEnd::LineHeldLow;
    case ResetOutcome::NoEcho: return PassEnd::NoEcho;
  }
  if (stopRequested()) return PassEnd::Stopped;
  try {
    // The command's slots, the known bits' and the read slots of the next bit in one round trip.
    std::string slots = SlotBytes(scope_.kind == SearchScope::Kind::Alarm ? kAlarmSearch : kSearchRom);
    for (int bitNumber = 1; bitNumber <= walk.knownBits; ++bitNumber)
      slots += ReadSlots(2) + WriteSlot(forkDirection(walk, bitNumber));
    if (walk.knownBits < kRomBits) slots += ReadSlots(2);
    master_.exchangeSlots(slots);
    const std::string echoes = master_.lastEchoes().substr(kCommandSlots);
    const int knownBits = walk.knownBits;
    int lastZeroFork = 0;
    const PassEnd known = takeKnownBits(walk, echoes, lastZeroFork);
    if (known != PassEnd::Found || knownBits == kRomBits) return known;
    return walkBits(walk, knownBits + 1, echoes.substr(kSlotsPerBit * knownBits), lastZeroFork);
  } catch (const NoEchoError&) {
    return PassEnd::NoEcho;
  }
}

// The directions written with the command are those the walk would take bit by bit,
// as long as a device takes each: at a fork, or where every device has that value.
RomSearch::PassEnd RomSearch::takeKnownBits(Walk& walk, const std::string& echoes,
                                            int& lastZeroFork) {
  for (int bitNumber = 1; bitNumber <= walk.knownBits; ++bitNumber) {
    const std::string pair = echoes.substr(kSlotsPerBit * (bitNumber - 1), 2);
    const bool bit = sampled(pair[0]);
    const bool complement = sampled(pair[1]);
    const bool direction = forkDirection(walk, bitNumber);
    if (direction ? complement : bit)
      return bitNumber <= walk.fixedBits ? PassEnd::OutOfScope : PassEnd::KnownBitUnanswered;
    if (!bit && !complement && !direction && bitNumber > walk.fixedBits) lastZeroFork = bitNumber;
    takeDirection(walk, bitNumber, direction, pair);
  }
  if (walk.knownBits == kRomBits) walk.lastDiscrepancy = walk.knownBits = lastZeroFork;
  return PassEnd::Found;
}

// Each device answers a bit of its code and then its complement; the wired AND tells
// whether all agree (the two differ), or both values occur (both 0: a fork). The
// direction slot keeps the devices that have the chosen value. Why the pass ends, or
// nothing with the `direction` taken.
std::optional<RomSearch::PassEnd> RomSearch::takeAnswer(Walk& walk, int bitNumber, const std::string& pair,
                                                        int& lastZeroFork, bool& direction) {
  const bool bit = sampled(pair[0]);
  const bool complement = sampled(pair[1]);
  if (bit && complement) return bitNumber == 1 ? PassEnd::FirstBitsHigh : PassEnd::DeviceLeft;
  const bool fork = bit == complement;
  direction = fork ? forkDirection(walk, bitNumber) : bit;
  if (bitNumber <= walk.fixedBits && direction != RomCodeBit(walk.path, bitNumber)) return PassEnd::OutOfScope;
  if (fork && !direction && bitNumber > walk.fixedBits) lastZeroFork = bitNumber;
  takeDirection(walk, bitNumber, direction, pair);
  return std::nullopt;
}

// The walk, a round trip a bit.
RomSearch::PassEnd RomSearch::walkBits(Walk& walk, int bitNumber, std::string pairEchoes,
                                       int lastZeroFork) {
  for (;; ++bitNumber) {
    bool direction = false;
    if (const auto end = takeAnswer(walk, bitNumber, pairEchoes, lastZeroFork, direction)) return *end;
    if (stopRequested()) return PassEnd::Stopped;
    if (bitNumber == kCrcFirstBit - 1 && walk.crcAhead) return takeCrcAhead(walk, direction, lastZeroFork);
    // The direction of this bit goes with the read slots of the next.
    const bool more = bitNumber < kRomBits;
    master_.exchangeSlots(std::string(1, WriteSlot(direction)) + ReadSlots(more ? 2 : 0));
    if (!more) break;
    pairEchoes = master_.lastEchoes().substr(1);
  }
  walk.lastDiscrepancy = walk.knownBits = lastZeroFork;
  return PassEnd::Found;
}

// The first 56 bits give the CRC: its read slots and directions go with bit 56's
// direction in one round trip, and the echoes must show a device taking each, as for the
// known bits. A device whose CRC is wrong (or one that left) makes the pass start again,
// bit by bit, and that pass is the code's second look.
RomSearch::PassEnd RomSearch::takeCrcAhead(Walk& walk, bool direction, int lastZeroFork) {
  RomCode expected = walk.path;
  expected[7] = OneWireCrc8(expected.data(), 7);
  std::string slots(1, WriteSlot(direction));
  for (int bitNumber = kCrcFirstBit; bitNumber <= kRomBits; ++bitNumber)
    slots += ReadSlots(2) + WriteSlot(RomCodeBit(expected, bitNumber));
  master_.exchangeSlots(slots);
  const std::string echoes = master_.lastEchoes().substr(1);
  for (int bitNumber = kCrcFirstBit; bitNumber <= kRomBits; ++bitNumber) {
    const std::string pair = echoes.substr(kSlotsPerBit * (bitNumber - kCrcFirstBit), 2);
    const bool crcBit = RomCodeBit(expected, bitNumber);
    if (sampled(pair[crcBit ? 1 : 0])) return PassEnd::CrcUnanswered;
    // Both 0: another device shares the 56 bits, with a CRC of its own (a wrong one). The
    // walk takes 0 first there; the 1 written ahead skipped that branch.
    if (!sampled(pair[0]) && !sampled(pair[1])) {
      if (crcBit) return PassEnd::CrcUnanswered;
      lastZeroFork = bitNumber;
    }
    takeDirection(walk, bitNumber, crcBit, pair);
  }
  walk.lastDiscrepancy = walk.knownBits = lastZeroFork;
  return PassEnd::Found;
}

// The reset and the pass in one round trip, the walk's directions given whole.
RomSearch::PassEnd RomSearch::adapterPass(Walk& walk) {
  const uint8_t command = scope_.kind == SearchScope::Kind::Alarm ? kAlarmSearch : kSearchRom;
  RomCode directions{};
  for (int bitNumber = 1; bitNumber <= kRomBits; ++bitNumber)
    SetRomCodeBit(directions, bitNumber, forkDirection(walk, bitNumber));
  try {
    switch (master_.searchPass(command, directions)) {
      case ResetOutcome::Presence: break;
      case ResetOutcome::NoPresence: return PassEnd::NoPresence;
      case ResetOutcome::LineHeldLow: return PassEnd::LineHeldLow;
      case ResetOutcome::NoEcho: return PassEnd::NoEcho;
    }
  } catch (const NoEchoError&) {
    return PassEnd::NoEcho;
  }
  return walkAnswers(walk, master_.lastEchoes().substr(kCommandSlots));
}

// A pass the adapter made whole: the same walk over its answers, without round trips.
RomSearch::PassEnd RomSearch::walkAnswers(Walk& walk, const std::string& answers) {
  int lastZeroFork = 0;
  for (int bitNumber = 1; bitNumber <= kRomBits; ++bitNumber) {
    bool direction = false;
    if (const auto end = takeAnswer(walk, bitNumber, answers.substr(kSlotsPerBit * (bitNumber - 1), 2),
                                    lastZeroFork, direction))
      return *end;
  }
  walk.lastDiscrepancy = walk.knownBits = lastZeroFork;
  return PassEnd::Found;
}

// Before the last discrepancy the path's way, there its other branch, beyond it 0 first.
bool RomSearch::forkDirection(const Walk& walk, int bitNumber) {
  if (bitNumber < walk.lastDiscrepancy) return RomCodeBit(walk.path, bitNumber);
  return bitNumber == walk.lastDiscrepancy;
}

void RomSearch::takeDirection(Walk& walk, int bitNumber, bool direction,
                              const std::string& pairEchoes) {
  SetRomCodeBit(walk.path, bitNumber, direction);
  // The followed device sent its 0 in the bit's slot, or in the complement's for a 1.
  const char ownZero = pairEchoes[direction ? 1 : 0];
  passHold_ = ShorterHold(passHold_, ReadSlotHold(static_cast<uint8_t>(ownZero)));
}

std::string SearchSummaryText(const SearchResult& result) {
  const auto ms = std::chrono::round<std::chrono::milliseconds>(result.elapsed).count();
  const std::string figures = plural(static_cast<int>(result.devices.size()), "device", "devices") +
                              ", " + std::to_string(ms) + " ms, " +
                              plural(result.roundTrips, "round trip", "round trips");
  switch (result.outcome) {
    case SearchOutcome::NoPresence: return "No device answered the reset.";
    case SearchOutcome::LineHeldLow: return "The line is held low: a short circuit or no pull-up.";
    case SearchOutcome::NoEcho: return "No echo: check the adapter and the port.";
    case SearchOutcome::Stopped: return "Stopped: " + figures;
    case SearchOutcome::ZerosUnsampled: return UnsampledZerosText();
    case SearchOutcome::Unfinished: return "Unfinished, the bus changed during the search: " + figures;
    case SearchOutcome::Devices: break;
  }
  return figures;
}

/*
 * Checks a bus against codes already known, with one verification pass each. It searches any
 * branch the passes reveal, and falls back to the full RomSearch when the echoes contradict the
 * known set. run takes the expected codes in walk order and calls verify for each. verify records
 * new branches in newBranches_, and run drains them after every pass by searching below each one.
 * newBranches_ is cleared at the start of each run.
 */
#include "KnownBusSearch.h"

#include <algorithm>

#include "OneWireCodec.h"
#include "RomCodeBits.h"
#include "VerificationPass.h"

namespace {

bool sampled(char echo) { return static_cast<unsigned char>(echo) & kSampledBitMask; }

std::vector<RomCode> inWalkOrder(std::vector<RomCode> codes) {
  // Sorting into the order a search meets the codes puts duplicates next to each other, so unique
  // removes them.
  std::sort(codes.begin(), codes.end(), WalkedBefore);
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

void addOnce(std::vector<FoundDevice>& devices, const FoundDevice& device) {
  const auto same = [&](const FoundDevice& d) { return d.code == device.code; };
  if (std::none_of(devices.begin(), devices.end(), same)) devices.push_back(device);
}

}  // namespace

std::vector<RomCode> KnownBus(const SearchResult& result) {
  return result.outcome == SearchOutcome::Devices ? FoundCodes(result) : std::vector<RomCode>{};
}

KnownBusSearch::KnownBusSearch(BusMaster& master, StopRequest stopRequested, NewDevices newDevices)
    : master_(master), stopRequested_(std::move(stopRequested)), newDevices_(std::move(newDevices)) {}

bool KnownBusSearch::stopRequested() const { return stopRequested_ && stopRequested_(); }

SearchResult KnownBusSearch::run(const std::vector<RomCode>& known) {
  const auto start = std::chrono::steady_clock::now();
  const int roundTripsBefore = master_.roundTrips();
  SearchResult result;
  auto finish = [&](SearchOutcome outcome) {
    result.outcome = outcome;
    std::sort(result.devices.begin(), result.devices.end(),
              [](const FoundDevice& a, const FoundDevice& b) { return WalkedBefore(a.code, b.code); });
    // After sorting, the last device is the one furthest along the walk.
    if (!result.devices.empty()) result.walkedTo = result.devices.back().code;
    result.roundTrips = master_.roundTrips() - roundTripsBefore;
    result.elapsed = std::chrono::steady_clock::now() - start;
    return result;
  };
  // Whatever the passes found so far, the normal search tells the whole bus.
  auto normalSearch = [&] {
    // The devices the passes found are dropped, and this result replaces them.
    result = RomSearch(master_, stopRequested_).run();
    result.roundTrips = master_.roundTrips() - roundTripsBefore;
    result.elapsed = std::chrono::steady_clock::now() - start;
    return result;
  };
  if (known.empty()) return normalSearch();

  const std::vector<RomCode> expected = inWalkOrder(known);
  newBranches_.clear();
  size_t searched = 0;  // of the new branches
  for (const RomCode& code : expected) {
    std::optional<HoldRange> hold;
    switch (verify(code, expected, hold)) {
      case Verdict::Confirmed: result.devices.push_back({code, RomCodeCrcCorrect(code), hold}); break;
      case Verdict::Gone: break;
      case Verdict::Unexpected: return normalSearch();
      case Verdict::Stopped: return finish(SearchOutcome::Stopped);
    }
    // Later passes meet the same branch again: each is searched once.
    for (; searched < newBranches_.size(); ++searched) {
      // searched persists across passes, so each branch that any pass records is searched right
      // after that pass and never again.
      const Branch branch = newBranches_[searched];
      const SearchResult below = RomSearch(master_, stopRequested_).searchBelow(branch.prefix, branch.bits);
      if (below.outcome == SearchOutcome::Stopped) return finish(SearchOutcome::Stopped);
      // A branch search ending in anything other than Devices or Stopped is treated like an
      // unexpected pass.
      if (below.outcome != SearchOutcome::Devices) return normalSearch();
      for (const FoundDevice& device : below.devices) addOnce(result.devices, device);
      if (newDevices_ && !below.devices.empty()) newDevices_(below.devices);
    }
  }
  return finish(SearchOutcome::Devices);
}

// `known` are the codes expected on the bus; at each bit, those that share the expected
// code's bits before it are the devices still taking part.
KnownBusSearch::Verdict KnownBusSearch::verify(const RomCode& expected,
                                               const std::vector<RomCode>& known,
                                               std::optional<HoldRange>& hold) {
  if (stopRequested()) return Verdict::Stopped;
  try {
    const std::string slots = VerificationPassSlots(expected);
    if (master_.joinsResetAndBlock()) {
      // Any reset without presence, or a short echo, hands the tick to the normal search, which
      // reports it.
      if (master_.resetAndExchange(slots) != ResetOutcome::Presence) return Verdict::Unexpected;
    } else {
      if (master_.reset() != ResetOutcome::Presence) return Verdict::Unexpected;
      if (stopRequested()) return Verdict::Stopped;
      master_.exchangeSlots(slots);
    }
  } catch (const NoEchoError&) {
    return Verdict::Unexpected;
  }
  const std::string echoes = master_.lastEchoes().substr(kVerificationCommandSlots);

  // along shrinks bit by bit to the known codes that share expected's bits so far.
  std::vector<RomCode> along = known;
  for (int bitNumber = 1; bitNumber <= kRomBits; ++bitNumber) {
    const char* pair = echoes.data() + kVerificationSlotsPerBit * (bitNumber - 1);
    const bool direction = RomCodeBit(expected, bitNumber);
    // A device with 0 pulls the bit's slot low, one with 1 the complement's.
    const bool ownBranchAnswered = !sampled(pair[direction ? 1 : 0]);
    const bool otherBranchAnswered = !sampled(pair[direction ? 0 : 1]);
    // Neither slot was pulled low, so no device is still taking part.
    if (!ownBranchAnswered && !otherBranchAnswered) return Verdict::Unexpected;
    const auto onOtherBranch = [&](const RomCode& code) { return RomCodeBit(code, bitNumber) != direction; };
    if (otherBranchAnswered && std::none_of(along.begin(), along.end(), onOtherBranch)) {
      // For example, expected has 1 at bit 5 and no code in along has 0 there, yet the 0 slot was
      // low. The branch is then expected's bits 1-4 followed by 0, with bits = 5.
      Branch branch{{}, bitNumber};
      for (int before = 1; before < bitNumber; ++before)
        SetRomCodeBit(branch.prefix, before, RomCodeBit(expected, before));
      SetRomCodeBit(branch.prefix, bitNumber, !direction);
      // Passes for codes that share a prefix meet the same branch, so it is stored once.
      if (std::find(newBranches_.begin(), newBranches_.end(), branch) == newBranches_.end())
        newBranches_.push_back(branch);
    }
    // The branch is recorded before this return, so a branch met at the bit where expected is gone
    // is still searched.
    if (!ownBranchAnswered) return Verdict::Gone;
    // The hold is read from the slot where expected's device sends its 0 for this bit.
    hold = ShorterHold(hold, ReadSlotHold(static_cast<uint8_t>(pair[direction ? 1 : 0])));
    std::erase_if(along, onOtherBranch);
  }
  return Verdict::Confirmed;
}

// The searches for the devices in alarm and for one family, on the simulator's bus model.

#include <gtest/gtest.h>

#include "PassiveAdapter.h"
#include "BusSearch.h"
#include "OneWireCodec.h"
#include "RomCode.h"
#include "SimulatedBusExchange.h"

namespace {

using std::chrono::microseconds;

// A reset, the command, and a round trip a bit up to bit 56, whose direction goes with
// the CRC's bits.
constexpr int kPass = 58;

// A pass after the first sends the bits up to its fork (all before bit 56 here) with the
// command: a round trip less for each of them.
constexpr int passForkingAt(int bitNumber) { return kPass - bitNumber; }

RomCode code(const char* text) { return *parseRomCode(text); }

struct SearchOnTheBus {
  explicit SearchOnTheBus(const std::vector<RomCode>& devices, const BusProfile& profile = {})
      : bus(devices, profile) {}

  SearchResult run(SearchScope scope) {
    const auto idle = [this](microseconds time) {
      waits.push_back(time);
      bus.idleFor(static_cast<double>(time.count()));
      return true;
    };
    return BusSearch(master, idle).run(scope);
  }

  SimulatedBusExchange bus;
  PassiveAdapter master{bus};
  std::vector<microseconds> waits;
};

std::vector<RomCode> codesOf(const SearchResult& result) { return FoundCodes(result); }

// Every thermometer is converted with one Skip ROM and one wait; then only those whose
// reading lies at or beyond a limit answer Alarm Search. A fresh device's limits (70 and
// 75 °C) put room temperature in alarm.
TEST(BusSearch, AlarmSearchFindsTheThermometersBeyondTheirLimits) {
  const RomCode above = code("28 00 00 00 00 00 01");
  const RomCode below = code("28 00 00 00 00 00 02");
  const RomCode inside = code("28 00 00 00 00 00 03");
  const RomCode atHigh = code("22 00 00 00 00 00 04");
  const RomCode halfDegreeAtHigh = code("10 00 00 00 00 00 05");  // family 10: above TH only
  const RomCode fresh = code("3B 00 00 00 00 00 06");
  const RomCode button = code("01 AA BB CC DD EE FF");
  BusProfile profile;
  profile.alarmLimits = {{above, {10, 30}}, {below, {10, 30}}, {inside, {10, 30}}, {atHigh, {10, 30}},
                         {halfDegreeAtHigh, {10, 30}}};
  profile.celsius = {{above, 31}, {below, -5.5}, {inside, 29.9375}, {atHigh, 30.25}, {halfDegreeAtHigh, 30.5}};
  SearchOnTheBus bus({above, below, inside, atHigh, halfDegreeAtHigh, fresh, button}, profile);

  const SearchResult result = bus.run(SearchScope::alarm());
  EXPECT_EQ(result.outcome, SearchOutcome::Devices);
  std::vector<RomCode> found = codesOf(result);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<RomCode>{atHigh, above, below, fresh}));
  EXPECT_EQ(bus.waits, std::vector<microseconds>{microseconds(750000)});
  EXPECT_EQ(bus.bus.exchanges[1].bytes, SlotBytes(0xCC) + SlotBytes(0x44));
  EXPECT_EQ(bus.bus.exchanges[3].bytes, SlotBytes(0xEC) + ReadSlots(2));
  // The conversion; then the walk meets 28..02, 28..01 (forking at bit 49), 22 (bit 2)
  // and 3B (bit 1).
  EXPECT_EQ(result.roundTrips,
            2 + kPass + passForkingAt(49) + passForkingAt(2) + passForkingAt(1));
}

// Nobody answers the bits of Alarm Search: a finished search without devices, at once.
TEST(BusSearch, NoDeviceInAlarmIsAnEmptyList) {
  const RomCode thermometer = code("28 EE 94 F7 27 16 01");
  SearchOnTheBus bus({thermometer, code("01 AA BB CC DD EE FF")},
                     BusProfile{.alarmLimits = {{thermometer, {-55, 125}}}});
  const SearchResult result = bus.run(SearchScope::alarm());
  EXPECT_EQ(result.outcome, SearchOutcome::Devices);
  EXPECT_TRUE(result.devices.empty());
  EXPECT_EQ(result.roundTrips, 2 + 2) << "the conversion, then a reset and the command";
}

// On a bus of three families the walk starts at the family asked for: its devices cost a
// pass each, and the pass whose last fork lies in the family code's bits is the last, as
// the next would leave the family; the families below it cost nothing. The walk meets
// 10..02, 10..01, 28..02, 28..01, 28..03 and the button: their first differing bits are
// 49, 4, 49, 50 and 1. On the second bus 28 and A8 part at bit 8, the family code's last,
// and the two 28s at bit 9, the first after it.
TEST(BusSearch, FamilySearchWalksOnlyThatFamilysBranch) {
  const std::vector<RomCode> halfDegree{code("10 00 00 00 00 00 01"), code("10 00 00 00 00 00 02")};
  const std::vector<RomCode> sixteenths{code("28 00 00 00 00 00 01"), code("28 00 00 00 00 00 02"),
                                        code("28 00 00 00 00 00 03")};
  const RomCode button = code("01 AA BB CC DD EE FF");
  std::vector<RomCode> all = halfDegree;
  all.insert(all.end(), sixteenths.begin(), sixteenths.end());
  all.push_back(button);
  const std::vector<RomCode> partingAtBit9{code("28 00 00 00 00 00 01"), code("28 01 00 00 00 00 01")};
  const RomCode partingAtBit8 = code("A8 00 00 00 00 00 01");
  std::vector<RomCode> boundary = partingAtBit9;
  boundary.push_back(partingAtBit8);

  const struct {
    const std::vector<RomCode>& bus;
    uint8_t family;
    std::vector<RomCode> found;
    int roundTrips;
  } cases[] = {
      // 10 (00001000 from bit 1) lies before 28 (00010100); the first pass goes bit by bit.
      {all, 0x28, sixteenths, kPass + passForkingAt(49) + passForkingAt(50)},
      {all, 0x10, halfDegree, kPass + passForkingAt(49)},
      {all, 0x01, {button}, kPass},  // the last branch: no other family after it
      {all, 0x22, {}, kPass},        // the walk leaves the family at once
      {all, 0x3A, {}, kPass},
      {boundary, 0x28, partingAtBit9, kPass + passForkingAt(9)},
      {boundary, 0xA8, {partingAtBit8}, kPass},
  };
  for (const auto& c : cases) {
    SearchOnTheBus bus(c.bus);
    const SearchResult result = bus.run(SearchScope::ofFamily(c.family));
    EXPECT_EQ(result.outcome, SearchOutcome::Devices) << int(c.family);
    std::vector<RomCode> found = codesOf(result);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found) << int(c.family);
    EXPECT_EQ(result.roundTrips, c.roundTrips) << int(c.family);
    EXPECT_TRUE(bus.waits.empty());
  }
  SearchOnTheBus bus(all);
  EXPECT_EQ(bus.run({}).roundTrips, kPass + passForkingAt(49) + passForkingAt(4) + passForkingAt(49) +
                                        passForkingAt(50) + passForkingAt(1))
      << "the whole bus";
}

}  // namespace

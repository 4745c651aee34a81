// The DS2480B master against the simulated chip: the same operations as on the passive
// adapter, the search accelerator's round trips, the strong pull-up, a lost sync.

#include <gtest/gtest.h>

#include <algorithm>

#include "BusSearch.h"
#include "Ds2480bAdapter.h"
#include "KnownBusSearch.h"
#include "RomCode.h"
#include "SimulatedChipPort.h"
#include "ThermometerConfigurator.h"
#include "ThermometerReader.h"

namespace {

using std::chrono::microseconds;

RomCode code(const char* text) { return *parseRomCode(text); }

// Forks in the family code and below it, and a 0xE3 byte that data mode must send twice.
const std::vector<RomCode> kEightDevices = {
    code("28 EE 94 F7 27 16 01"), code("28 E3 94 F7 27 16 01"), code("28 EE 94 F7 27 16 02"),
    code("10 12 34 56 78 9A BC"), code("22 01 02 03 04 05 06"), code("01 AA BB CC DD EE FF"),
    code("3A 51 7C 21 00 00 00"), code("29 E3 E3 E3 00 00 00")};

// Sorts a copy so comparisons ignore the order in which the walk met the devices.
std::vector<RomCode> sorted(std::vector<RomCode> codes) {
  std::sort(codes.begin(), codes.end());
  return codes;
}

// port is declared before master, so it is built first and master can talk through it. notices
// collects each text the adapter reports.
struct OnChip {
  explicit OnChip(const std::vector<RomCode>& devices, const BusProfile& profile = {})
      : port(devices, profile), master(port, {}, [this](const std::string& text) { notices.push_back(text); }) {}

  // Advances the simulated chip's clock by the wait instead of sleeping, so conversions finish
  // without real time passing.
  BusSteps::IdleWait idle() {
    return [this](microseconds time) {
      port.idleFor(time);
      return true;
    };
  }

  SimulatedChipPort port;
  Ds2480bAdapter master;
  std::vector<std::string> notices;
};

TEST(Ds2480bAdapter, SetUpIsAnsweredAsTheDatasheetSays) {
  OnChip chip(kEightDevices);
  ASSERT_TRUE(chip.master.setUp());
  // The set-up is one break and a single write of its bytes, and the chip's replies are checked
  // byte for byte.
  EXPECT_EQ(chip.port.breaks, 1);
  ASSERT_EQ(chip.port.writes.size(), 1u);
  EXPECT_EQ(chip.port.writes[0], std::string("\xC1\x17\x45\x5B\x3F\x0F", 6));
  EXPECT_EQ(chip.master.lastReplies(), std::string("\x16\x44\x5A\x3E\x00", 5));
}

TEST(Ds2480bAdapter, AChipThatDoesNotAnswerIsNoDs2480b) {
  FaultModes silent;
  silent.noAdapter = true;
  SimulatedChipPort port(kEightDevices, {}, silent);
  Ds2480bAdapter master(port);
  EXPECT_FALSE(master.setUp());
}

TEST(Ds2480bAdapter, ResetVerdicts) {
  OnChip empty({});
  ASSERT_TRUE(empty.master.setUp());
  // An empty bus gives NoPresence, and a single device gives Presence.
  EXPECT_EQ(empty.master.reset(), ResetOutcome::NoPresence);
  OnChip one({kEightDevices[0]});
  ASSERT_TRUE(one.master.setUp());
  EXPECT_EQ(one.master.reset(), ResetOutcome::Presence);
}

// One round trip a device with its reset, and the set-up: at most the devices plus 2.
TEST(Ds2480bAdapter, SearchesWithTheAcceleratorInARoundTripAPass) {
  OnChip chip(kEightDevices);
  ASSERT_TRUE(chip.master.setUp());
  const SearchResult result = RomSearch(chip.master).run();
  ASSERT_EQ(result.outcome, SearchOutcome::Devices);
  EXPECT_EQ(sorted(FoundCodes(result)), sorted(kEightDevices));
  EXPECT_TRUE(std::all_of(result.devices.begin(), result.devices.end(),
                          [](const FoundDevice& d) { return d.crcCorrect && !d.shortestHold; }));
  // One round trip for the set-up plus one per device for the eight devices: 1 + 8 = 9.
  EXPECT_EQ(chip.master.roundTrips(), 1 + 8);
}

TEST(Ds2480bAdapter, FamilyAndAlarmSearches) {
  BusProfile profile;
  // Every device gets limits of -10 and 75, and only kEightDevices[0] is given a temperature, 80
  // °C, beyond 75, so the alarm search finds it alone.
  for (const RomCode& device : kEightDevices) profile.alarmLimits[device] = {-10, 75};
  profile.celsius[kEightDevices[0]] = 80;
  struct Case {
    SearchScope scope;
    std::vector<RomCode> expected;
  };
  const Case cases[] = {
      {SearchScope::ofFamily(0x28), {kEightDevices[0], kEightDevices[1], kEightDevices[2]}},
      {SearchScope::ofFamily(0x3A), {kEightDevices[6]}},
      {SearchScope::ofFamily(0x42), {}},
      {SearchScope::alarm(), {kEightDevices[0]}},
  };
  // A fresh chip per case keeps one search's state out of the next. Family 0x42 is on no device,
  // which gives an empty list that still has the Devices outcome.
  for (const Case& c : cases) {
    OnChip chip(kEightDevices, profile);
    ASSERT_TRUE(chip.master.setUp());
    const SearchResult result = BusSearch(chip.master, chip.idle()).run(c.scope);
    EXPECT_EQ(result.outcome, SearchOutcome::Devices);
    EXPECT_EQ(sorted(FoundCodes(result)), sorted(c.expected));
  }
}

// A watch tick on an unchanged bus: one reset and verification pass a device, together.
TEST(Ds2480bAdapter, AWatchTickTakesOneRoundTripADevice) {
  OnChip chip(kEightDevices);
  ASSERT_TRUE(chip.master.setUp());
  const SearchResult first = RomSearch(chip.master).run();
  // Counting from here leaves out the set-up and the first search: eight devices cost eight round
  // trips.
  const int before = chip.master.roundTrips();
  const SearchResult tick = KnownBusSearch(chip.master).run(KnownBus(first));
  EXPECT_EQ(tick.outcome, SearchOutcome::Devices);
  EXPECT_EQ(sorted(FoundCodes(tick)), sorted(kEightDevices));
  EXPECT_EQ(chip.master.roundTrips() - before, 8);
}

// A parasite-powered thermometer converts only on the strong pull-up: without it the
// simulated part stays at its power-on 85 °C.
class WithoutPullup : public Ds2480bAdapter {
 public:
  using Ds2480bAdapter::Ds2480bAdapter;
  // Declines the pull-up and leaves every other operation of the adapter as it is.
  bool armStrongPullup(std::chrono::microseconds) override { return false; }
};

TEST(Ds2480bAdapter, AParasiteThermometerConvertsOnTheStrongPullup) {
  const RomCode parasite = kEightDevices[1];  // its code has 0xE3 in it too
  const RomCode powered = kEightDevices[0];
  BusProfile profile;
  profile.parasite.insert(parasite);
  profile.celsius[parasite] = 21.5;
  profile.celsius[powered] = 30.0625;
  OnChip chip({parasite, powered}, profile);
  ASSERT_TRUE(chip.master.setUp());
  // Readings come back in the order the codes are given: 21.5 gives 215000 and 30.0625 gives
  // 300625.
  const BusReading reading = ThermometerReader(chip.master, chip.idle()).readAll({parasite, powered});
  ASSERT_EQ(reading.outcome, BusReadOutcome::Read);
  ASSERT_EQ(reading.readings.size(), 2u);
  EXPECT_EQ(reading.readings[0].parasitePowered, true);
  EXPECT_EQ(reading.readings[0].reading.kind, ReadingKind::Temperature);
  EXPECT_EQ(reading.readings[0].reading.tenThousandths, 215000);
  EXPECT_EQ(reading.readings[1].reading.tenThousandths, 300625);
  EXPECT_FALSE(chip.master.lastEchoes().empty());

  // A new port and adapter with only the parasite device, whose reading then comes back as
  // something other than a temperature.
  SimulatedChipPort port({parasite}, profile);
  WithoutPullup starved(port);
  ASSERT_TRUE(starved.setUp());
  const BusReading without = ThermometerReader(starved, [&](microseconds time) {
                               port.idleFor(time);
                               return true;
                             }).readAll({parasite});
  ASSERT_EQ(without.readings.size(), 1u);
  EXPECT_NE(without.readings[0].reading.kind, ReadingKind::Temperature);
}

// --set: the copy to EEPROM needs the pull-up too; Recall E2 shows what was kept.
TEST(Ds2480bAdapter, SettingsReachAParasiteThermometersEeprom) {
  const RomCode parasite = kEightDevices[0];
  BusProfile profile;
  profile.parasite.insert(parasite);
  OnChip chip({parasite}, profile);
  ASSERT_TRUE(chip.master.setUp());
  const ThermometerConfig config{10, 5, 80};
  const ThermometerConfigResult result = ThermometerConfigurator(chip.master, chip.idle()).apply(parasite, config);
  EXPECT_EQ(result.outcome, DeviceOutcome::Done);
  // The settings read back equal those written, and the second value, 5, is found in byte 1 of the
  // simulated EEPROM.
  EXPECT_EQ(result.config, config);
  ASSERT_EQ(chip.port.bus().devices().size(), 1u);
  EXPECT_EQ(chip.port.bus().devices()[0].thermometer()->eeprom()[1], 5);

  SimulatedChipPort port({parasite}, profile);
  WithoutPullup starved(port);
  ASSERT_TRUE(starved.setUp());
  const ThermometerConfigResult lost = ThermometerConfigurator(starved, [&](microseconds time) {
                                         port.idleFor(time);
                                         return true;
                                       }).apply(parasite, config);
  // Without the pull-up the copy does not take.
  EXPECT_EQ(lost.outcome, DeviceOutcome::DidNotTake);
}

// A reply lost on the way: set up again, said once, the operation done all the same.
TEST(Ds2480bAdapter, ALostSyncIsMendedAndSaidOnce) {
  OnChip chip(kEightDevices);
  ASSERT_TRUE(chip.master.setUp());
  // One reply is lost; the adapter sets up again and still finishes the search.
  chip.port.dropReplies = 1;
  const SearchResult first = RomSearch(chip.master).run();
  EXPECT_EQ(first.outcome, SearchOutcome::Devices);
  EXPECT_EQ(sorted(FoundCodes(first)), sorted(kEightDevices));
  chip.port.dropReplies = 1;
  EXPECT_EQ(chip.master.reset(), ResetOutcome::Presence);
  // Three breaks: one from setUp and one for each set-up after the two lost replies. The notice is
  // given only once.
  EXPECT_EQ(chip.port.breaks, 3);
  EXPECT_EQ(chip.notices, std::vector<std::string>{"The DS2480B lost its sync: set up again"});
}

TEST(Ds2480bAdapter, AChipGoneQuietIsNoEcho) {
  FaultModes faults;
  faults.vanishAfterBytes = 6;  // the set-up's bytes, then nothing
  SimulatedChipPort port(kEightDevices, {}, faults);
  Ds2480bAdapter master(port);
  ASSERT_TRUE(master.setUp());
  // Once the chip stops answering, both the reset and the search report NoEcho rather than an
  // empty bus.
  EXPECT_EQ(master.reset(), ResetOutcome::NoEcho);
  EXPECT_EQ(RomSearch(master).run().outcome, SearchOutcome::NoEcho);
}

}  // namespace

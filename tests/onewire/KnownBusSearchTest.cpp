// The watch's search of a bus it knows, on the simulator's bus model: a verification
// pass per known device (its reset and one write), new branches searched bit by bit,
// and the normal search when the echoes make no sense.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PassiveAdapter.h"
#include "KnownBusSearch.h"
#include "OneWireCrc.h"
#include "RomCode.h"
#include "SimulatedBusExchange.h"

namespace {

constexpr size_t kPassBytes = 1 + 8 + 64 * 3;  // reset, command, two read slots and a direction a bit

RomCode code(const char* text) { return *parseRomCode(text); }

// Thermometers with sound codes from a fixed seed: one family, as on a typical bus.
std::vector<RomCode> thermometers(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<RomCode> codes(count);
  for (RomCode& c : codes) {
    c[0] = 0x28;
    for (size_t i = 1; i < 7; ++i) c[i] = static_cast<uint8_t>(random());
    c[7] = oneWireCrc8(c.data(), 7);
  }
  return codes;
}

RomCode withCrc(RomCode c) {
  c[7] = oneWireCrc8(c.data(), 7);
  return c;
}

std::vector<RomCode> sorted(std::vector<RomCode> codes) {
  std::sort(codes.begin(), codes.end());
  return codes;
}

std::vector<RomCode> without(std::vector<RomCode> codes, const RomCode& gone) {
  std::erase(codes, gone);
  return codes;
}

struct Tick {
  SearchResult result;
  std::vector<SimulatedBusExchange::Exchange> exchanges;
};

Tick tick(SimulatedBusExchange& bus, const std::vector<RomCode>& known) {
  const size_t before = bus.exchanges.size();
  PassiveAdapter master(bus);
  Tick t{KnownBusSearch(master).run(known), {}};
  t.exchanges.assign(bus.exchanges.begin() + static_cast<std::ptrdiff_t>(before), bus.exchanges.end());
  return t;
}

// An unchanged bus costs a reset and one write per device, each write the command and
// all 64 bits of the code expected.
TEST(KnownBusSearch, ConfirmsAnUnchangedBusWithTwoRoundTripsADevice) {
  for (const size_t count : {1u, 8u, 32u}) {
    const std::vector<RomCode> bus = thermometers(count, static_cast<unsigned>(count));
    SimulatedBusExchange line(bus);
    const Tick t = tick(line, bus);
    EXPECT_EQ(t.result.outcome, SearchOutcome::Devices) << count;
    EXPECT_EQ(sorted(FoundCodes(t.result)), sorted(bus)) << count;
    EXPECT_EQ(t.result.roundTrips, static_cast<int>(2 * count)) << count;
    ASSERT_EQ(t.exchanges.size(), 2 * count);
    for (size_t i = 0; i < t.exchanges.size(); i += 2) {
      EXPECT_EQ(t.exchanges[i].bytes, "\xF0");
      EXPECT_EQ(t.exchanges[i + 1].bytes.size(), kPassBytes - 1);
    }
    for (const FoundDevice& device : t.result.devices) {
      EXPECT_TRUE(device.crcCorrect);
      EXPECT_EQ(device.shortestHold, (HoldRange{30, 39})) << "the model's 35 µs hold";
    }
  }
}

// The watch searches on from what each tick found; the devices listed are exactly
// those on the bus, and a tick that changes nothing costs two round trips a device.
TEST(KnownBusSearch, FindsEachChangeBetweenTicks) {
  const std::vector<RomCode> eight = thermometers(8, 8);
  const RomCode longPrefix = withCrc(RomCode{eight[3][0], eight[3][1], eight[3][2], eight[3][3],
                                             eight[3][4], eight[3][5],
                                             static_cast<uint8_t>(eight[3][6] ^ 0x10)});
  const RomCode otherFamily = code("01 AA BB CC DD EE FF");
  struct Case {
    const char* name;
    std::vector<RomCode> known;
    std::vector<RomCode> bus;
    int roundTrips;
  };
  const Case cases[] = {
      {"nothing known: the normal search", {}, eight, -1},
      // The new code shares 52 bits with a known one: that pass finds the branch at bit 53;
      // the search below it sends the 53 bits with the command, then walks bits 54 to 56,
      // bit 56's direction with the CRC's bits.
      {"a device added, sharing a long prefix with a known one", eight,
       [&] { auto b = eight; b.push_back(longPrefix); return b; }(), 16 + 2 + 3},
      {"a device of another family added", eight,
       [&] { auto b = eight; b.push_back(otherFamily); return b; }(), 16 + 2 + 55},
      {"a device removed", eight, without(eight, eight[5]), 16},
      {"two removed", eight, without(without(eight, eight[0]), eight[7]), 16},
      // The known code's pass finds no device taking its bit 53, and devices on the other
      // branch, which no known code has: searched below it.
      {"a device replaced by one sharing a long prefix", eight,
       [&] { auto b = without(eight, eight[3]); b.push_back(longPrefix); return b; }(), 16 + 2 + 3},
      {"every device replaced", eight, thermometers(3, 99), -1},
      {"the last device removed: the normal search finds nobody", {eight[0]}, {}, 2},
  };
  for (const Case& c : cases) {
    SimulatedBusExchange line(c.bus);
    const Tick first = tick(line, c.known);
    EXPECT_EQ(first.result.outcome, c.bus.empty() ? SearchOutcome::NoPresence : SearchOutcome::Devices)
        << c.name;
    EXPECT_EQ(sorted(FoundCodes(first.result)), sorted(c.bus)) << c.name;
    if (c.roundTrips >= 0) {
      EXPECT_EQ(first.result.roundTrips, c.roundTrips) << c.name;
    }
    EXPECT_EQ(first.result.roundTrips, static_cast<int>(first.exchanges.size())) << c.name;
    const Tick next = tick(line, KnownBus(first.result));
    EXPECT_EQ(sorted(FoundCodes(next.result)), sorted(c.bus)) << c.name;
    EXPECT_EQ(next.result.roundTrips, c.bus.empty() ? 1 : static_cast<int>(2 * c.bus.size())) << c.name;
  }
}

// A device arriving at any moment of a tick is found by that tick or the next, and no
// tick lists a device that is not on the bus.
TEST(KnownBusSearch, FindsADeviceTouchedDuringATickByThatTickOrTheNext) {
  const std::vector<RomCode> eight = thermometers(8, 8);
  const RomCode touched = thermometers(9, 77)[8];
  for (size_t arrival = 0; arrival <= 8 * kPassBytes; arrival += 37) {
    SimulatedBusExchange line(eight);
    line.arriveAfterBytes(touched, arrival);
    const Tick first = tick(line, eight);
    const std::vector<RomCode> found = sorted(FoundCodes(first.result));
    const bool foundAtOnce = std::count(found.begin(), found.end(), touched) == 1;
    EXPECT_EQ(found, sorted(foundAtOnce ? [&] { auto b = eight; b.push_back(touched); return b; }() : eight))
        << "arrival after " << arrival << " bytes";
    const Tick next = tick(line, KnownBus(first.result));
    auto all = eight;
    all.push_back(touched);
    EXPECT_EQ(sorted(FoundCodes(next.result)), sorted(all)) << "arrival after " << arrival << " bytes";
  }
}

// A new branch is searched right after the pass that met it, and its devices are told
// then: a device of another family, which every pass meets at bit 1, is told after the
// first pass and the search below it, before the seven other passes.
TEST(KnownBusSearch, TellsTheDevicesOfANewBranchAsSoonAsTheyAreFound) {
  const std::vector<RomCode> eight = thermometers(8, 8);
  const RomCode otherFamily = code("01 AA BB CC DD EE FF");
  std::vector<RomCode> bus = eight;
  bus.push_back(otherFamily);
  SimulatedBusExchange line(bus);
  PassiveAdapter master(line);
  std::vector<std::pair<int, std::vector<RomCode>>> told;  // round trips so far, codes
  const SearchResult result = KnownBusSearch(master, {}, [&](const std::vector<FoundDevice>& found) {
                                std::vector<RomCode> codes;
                                for (const FoundDevice& device : found) codes.push_back(device.code);
                                told.push_back({master.roundTrips(), codes});
                              }).run(eight);
  EXPECT_EQ(sorted(FoundCodes(result)), sorted(bus));
  ASSERT_EQ(told.size(), 1u) << "each branch once";
  EXPECT_EQ(told[0].first, 2 + 2 + 55);
  EXPECT_EQ(told[0].second, std::vector<RomCode>{otherFamily});
  EXPECT_EQ(result.roundTrips, 16 + 2 + 55);
}

// A device leaving at any moment of a tick: the tick lists the others, and it too if it
// was still there when its own pass ended; the next tick lists exactly the others.
TEST(KnownBusSearch, CopesWithADeviceLeavingDuringAVerificationPass) {
  const std::vector<RomCode> eight = thermometers(8, 8);
  for (const size_t leaving : {size_t{0}, size_t{3}, size_t{7}}) {
    const std::vector<RomCode> others = without(eight, eight[leaving]);
    for (size_t departure = 0; departure <= 8 * kPassBytes; departure += 23) {
      SimulatedBusExchange line(eight);
      line.leaveAfterBytes(eight[leaving], departure);
      const Tick first = tick(line, eight);
      const std::vector<RomCode> found = sorted(FoundCodes(first.result));
      EXPECT_EQ(first.result.outcome, SearchOutcome::Devices) << departure;
      EXPECT_TRUE(found == sorted(others) || found == sorted(eight))
          << "device " << leaving << " leaving after " << departure << " bytes";
      const Tick next = tick(line, KnownBus(first.result));
      EXPECT_EQ(sorted(FoundCodes(next.result)), sorted(others))
          << "device " << leaving << " leaving after " << departure << " bytes";
    }
  }
}

// While its own pass is on the wire, a device that leaves takes its answers with it:
// both read bits 1 from the next bit on. That tick is the normal search's.
TEST(KnownBusSearch, LeavesATickThatMakesNoSenseToTheNormalSearch) {
  const std::vector<RomCode> two = {code("28 EE 94 F7 27 16 01"), code("28 EE 94 F7 27 16 81")};
  SimulatedBusExchange line(two);
  line.leaveAfterBytes(two[0], 1 + 8 + 60 * 3);  // in its pass, after bit 60's direction
  const Tick t = tick(line, two);
  EXPECT_EQ(t.result.outcome, SearchOutcome::Devices);
  EXPECT_EQ(FoundCodes(t.result), std::vector<RomCode>{two[1]});
  // Its pass, then the normal search: one device, one pass.
  EXPECT_EQ(t.result.roundTrips, 2 + 58);

  SimulatedBusExchange silent(two);
  silent.echoOnly(kPassBytes + 10);
  EXPECT_EQ(tick(silent, two).result.outcome, SearchOutcome::NoEcho);
}

TEST(KnownBusSearch, StopsBetweenRoundTripsWhenAsked) {
  const std::vector<RomCode> eight = thermometers(8, 8);
  SimulatedBusExchange line(eight);
  PassiveAdapter master(line);
  const SearchResult result =
      KnownBusSearch(master, [&] { return master.roundTrips() >= 5; }).run(eight);
  EXPECT_EQ(result.outcome, SearchOutcome::Stopped);
  EXPECT_EQ(result.roundTrips, 5);
  EXPECT_EQ(result.devices.size(), 2u);
}

}  // namespace

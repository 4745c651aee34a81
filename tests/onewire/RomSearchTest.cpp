// The bus search on the simulator's bus model: which codes it finds, and what it
// costs on the wire (a first pass is one reset, one round trip with the command, one
// per bit up to bit 56, whose direction goes with the CRC's eight bits: 58 round trips;
// a later pass sends the bits up to its fork with the command and saves a round trip
// for each of them; a pass started again goes bit by bit, 66 round trips).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>

#include "PassiveAdapter.h"
#include "OneWireCodec.h"
#include "OneWireCrc.h"
#include "RomCode.h"
#include "RomSearch.h"
#include "SimulatedBusExchange.h"

namespace {

constexpr int kPass = 58;
constexpr int kBitByBitPass = 66;  // a reset, the command, a round trip for each of the 64 bits

// A later pass turning at `fork`: beyond bit 56 the CRC is not written ahead.
constexpr int passForkingAt(int fork) { return fork < 56 ? kPass - fork : kBitByBitPass - fork; }

RomCode code(const char* text) { return *parseRomCode(text); }

const RomCode kThermometer = code("28 EE 94 F7 27 16 01");  // CRC 8D
const RomCode kButton = code("01 AA BB CC DD EE FF");  // bit 1 is 1: walked after the 28s

// Sound codes from a fixed seed, the CRC made by the simulator's own routine.
std::vector<RomCode> randomCodes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<RomCode> codes(count);
  for (RomCode& c : codes) {
    for (size_t i = 0; i < 7; ++i) c[i] = static_cast<uint8_t>(random());
    c[7] = oneWireCrc8(c.data(), 7);
  }
  return codes;
}

// The bus model's devices hold a 0 for 35 µs: echo F8, released between the samples at
// 30 and 39 µs.
const HoldRange kModelHold{30, 39};

std::vector<FoundDevice> sound(const std::vector<RomCode>& codes) {
  std::vector<FoundDevice> devices;
  for (const RomCode& c : codes) devices.push_back({c, true, kModelHold});
  return devices;
}

// The bits of a code as the search walks them, bit 1 lowest.
uint64_t walkedBits(const RomCode& c) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) bits |= uint64_t{c[i]} << (8 * i);
  return bits;
}

// The search meets the codes in the order of their bits from bit 1 on, 0 first. The
// pass to each code after the first knows the way up to the fork where it leaves the
// code before it: the first bit the two differ in, sent with the command.
int roundTripsOfASearch(std::vector<RomCode> codes) {
  const auto reversed = [](uint64_t bits) {
    uint64_t result = 0;
    for (int i = 0; i < 64; ++i) result |= ((bits >> i) & 1) << (63 - i);
    return result;
  };
  std::sort(codes.begin(), codes.end(), [&](const RomCode& a, const RomCode& b) {
    return reversed(walkedBits(a)) < reversed(walkedBits(b));
  });
  int roundTrips = codes.empty() ? 1 : kPass;
  for (size_t i = 1; i < codes.size(); ++i) {
    const int fork = std::countr_zero(walkedBits(codes[i - 1]) ^ walkedBits(codes[i])) + 1;
    roundTrips += passForkingAt(fork);
  }
  return roundTrips;
}

std::vector<FoundDevice> sortedByCode(std::vector<FoundDevice> devices) {
  std::sort(devices.begin(), devices.end(),
            [](const FoundDevice& a, const FoundDevice& b) { return a.code < b.code; });
  return devices;
}

struct Departure {
  RomCode code;
  size_t afterBytes;
};

struct SearchCase {
  const char* name;
  std::vector<RomCode> bus;
  std::vector<Departure> departures;
  std::optional<size_t> echoBytes;
  SearchOutcome outcome;
  std::vector<FoundDevice> found;
  int roundTrips;
};

std::vector<SearchCase> searchCases() {
  const RomCode familyNeighbour = code("29 EE 94 F7 27 16 01");  // differs in bit 1
  const RomCode serialNeighbour = code("28 EE 94 F7 27 16 81");  // differs in bit 56
  const RomCode crcNeighbour = code("28 EE 94 F7 27 16 01 0D");  // differs in bit 64: wrong CRC
  const RomCode wrongCrc = code("28 EE 94 F7 27 16 01 00");
  const RomCode follower = code("28 EF 94 F7 27 16 01");  // the thermometer has 0 at bit 9
  const std::vector<RomCode> eight = randomCodes(8, 8);
  const std::vector<RomCode> thirtyTwo = randomCodes(32, 32);
  return {
      {"no device", {}, {}, {}, SearchOutcome::NoPresence, {}, 1},
      {"one device", {kThermometer}, {}, {}, SearchOutcome::Devices, sound({kThermometer}), kPass},
      // The second pass sends bit 1 with the command and walks bits 2 to 56.
      {"two differing in the first bit", {kThermometer, familyNeighbour}, {}, {},
       SearchOutcome::Devices, sound({kThermometer, familyNeighbour}), kPass + passForkingAt(1)},
      // The second pass knows bits 1 to 56 and walks the CRC bit by bit.
      {"two differing in the last serial bit", {kThermometer, serialNeighbour}, {}, {},
       SearchOutcome::Devices, sound({kThermometer, serialNeighbour}), kPass + kBitByBitPass - 56},
      // Both answer bit 64 of the CRC written ahead, a fork where the walk takes 0 first:
      // the pass starts again bit by bit and finds the one with the wrong CRC (0 at bit
      // 64), its second look; the next pass then knows all 64 bits: its reset and one write.
      {"two differing in the last bit", {kThermometer, crcNeighbour}, {}, {},
       SearchOutcome::Devices, {{kThermometer, true, kModelHold}, {crcNeighbour, false, kModelHold}},
       kPass + kBitByBitPass + 2},
      {"eight", eight, {}, {}, SearchOutcome::Devices, sound(eight), roundTripsOfASearch(eight)},
      {"thirty-two", thirtyTwo, {}, {}, SearchOutcome::Devices, sound(thirtyTwo),
       roundTripsOfASearch(thirtyTwo)},
      // Nobody takes the CRC written ahead; the walk bit by bit is the second look.
      {"a wrong CRC", {wrongCrc}, {}, {}, SearchOutcome::Devices, {{wrongCrc, false, kModelHold}},
       kPass + kBitByBitPass},
      // The thermometer leaves after 101 bytes: the reset (1), the command round trip
      // (10) and 30 more (3 each). The 33rd round trip reads both bits high, and the pass
      // starts again and finds the other one.
      {"a device leaves in the middle", {kThermometer, follower}, {{kThermometer, 101}}, {},
       SearchOutcome::Devices, sound({follower}), 33 + kBitByBitPass},
      // The first pass finds the thermometer (201 bytes). The second follows its serial
      // neighbour: its reset, then the command with bits 1 to 56 and the read slots of bit
      // 57 in one write (380 bytes by then), then a round trip a bit. The neighbour leaves
      // after bit 58's direction (386): bit 60 reads both high, in the pass's fifth round
      // trip. The restarted pass walks to the thermometer again, bit by bit, and lists it once.
      {"a restarted pass walks to a device found before", {kThermometer, serialNeighbour},
       {{serialNeighbour, 386}}, {}, SearchOutcome::Devices, sound({kThermometer}), kPass + 5 + kBitByBitPass},
      // As above, but the thermometer leaves too, 20 bits into the restarted pass (460):
      // the search cannot walk on past it.
      {"a restarted pass loses its device too", {kThermometer, serialNeighbour, kButton},
       {{serialNeighbour, 386}, {kThermometer, 460}}, {}, SearchOutcome::Unfinished,
       sound({kThermometer}), kPass + 5 + 23},
      // The neighbour leaves between the passes: the second pass's write gives bit 56 the
      // neighbour's 1, and the echoes show only 0s there. It starts again, bit by bit,
      // and walks to the thermometer again.
      {"the device a known bit leads to has left", {kThermometer, serialNeighbour},
       {{serialNeighbour, 201}}, {}, SearchOutcome::Devices, sound({kThermometer}), kPass + 2 + kBitByBitPass},
      // The button (1 at bit 1) leaves between the passes: nobody answers the second
      // pass's bit 1 direction, and bit 2 reads both high.
      {"the only device beyond the first fork has left", {kThermometer, kButton},
       {{kButton, 201}}, {}, SearchOutcome::Devices, sound({kThermometer}), kPass + 2 + kBitByBitPass},
      // The thermometer leaves while its CRC goes ahead (176 bytes before that write, and
      // 9 into it, after bit 59's read slots): nobody takes bit 60. The pass starts again,
      // bit by bit, and finds the button.
      {"a device leaves while its CRC goes ahead", {kThermometer, kButton}, {{kThermometer, 185}}, {},
       SearchOutcome::Devices, sound({kButton}), kPass + kBitByBitPass},
      // The echo gives out after the reset, the command round trip and ten more.
      {"the echo stops", {kThermometer}, {}, 1 + 10 + 3 * 10, SearchOutcome::NoEcho, {}, 13},
  };
}

TEST(RomSearch, FindsTheBusWithKnownBitsSentWithTheCommand) {
  for (const SearchCase& c : searchCases()) {
    SimulatedBusExchange bus(c.bus);
    for (const Departure& d : c.departures) bus.leaveAfterBytes(d.code, d.afterBytes);
    if (c.echoBytes) bus.echoOnly(*c.echoBytes);
    PassiveAdapter master(bus);
    const SearchResult result = RomSearch(master).run();
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_EQ(sortedByCode(result.devices), sortedByCode(c.found)) << c.name;
    EXPECT_EQ(result.roundTrips, c.roundTrips) << c.name;
    EXPECT_EQ(result.roundTrips, static_cast<int>(bus.exchanges.size())) << c.name;
  }
}

// Every device is listed once, and in the order its pass found it: 0 is taken first
// at a fork, so of two devices the one with 0 at the first differing bit comes first.
TEST(RomSearch, ListsEachDeviceOnceInTheOrderFound) {
  const RomCode zeroAtFork = code("10 00 00 00 00 00 02");  // bit 49 is the first to differ
  const RomCode oneAtFork = code("10 00 00 00 00 00 01");
  SimulatedBusExchange bus({oneAtFork, zeroAtFork});
  PassiveAdapter master(bus);
  const SearchResult result = RomSearch(master).run();
  EXPECT_EQ(result.devices, sound({zeroAtFork, oneAtFork}));
}

// The wire steps of one pass: the reset alone at 9600; the command with the first two
// read slots; each direction with the next bit's read slots; bit 56's direction with the
// read slots and directions of the CRC's eight bits, as the first 56 give them.
TEST(RomSearch, PutsEachDirectionInTheRoundTripOfTheNextBit) {
  SimulatedBusExchange bus({kThermometer});
  PassiveAdapter master(bus);
  RomSearch(master).run();
  ASSERT_EQ(bus.exchanges.size(), size_t{kPass});
  EXPECT_EQ(bus.exchanges[0].bytes, "\xF0");
  EXPECT_EQ(bus.exchanges[0].speed, LineSpeed::Reset);
  EXPECT_EQ(bus.exchanges[1].bytes, SlotBytes(0xF0) + "\xFE\xFE");
  const auto direction = [](int bit) {
    return std::string(1, (kThermometer[bit / 8] >> (bit % 8)) & 1 ? '\xFF' : '\x00');
  };
  for (int bit = 0; bit < 55; ++bit) {
    const auto& step = bus.exchanges[2 + bit];
    EXPECT_EQ(step.bytes, direction(bit) + "\xFE\xFE") << "bit " << bit + 1;
    EXPECT_EQ(step.speed, LineSpeed::Slots) << "bit " << bit + 1;
  }
  std::string crcAhead = direction(55);
  for (int bit = 56; bit < 64; ++bit) crcAhead += "\xFE\xFE" + direction(bit);
  EXPECT_EQ(bus.exchanges[57].bytes, crcAhead);
  EXPECT_EQ(bus.exchanges[57].speed, LineSpeed::Slots);
}

// The second pass of two devices that fork at bit 56: its reset, one write with the
// command and, for bits 1 to 56, both read slots and the direction the first pass saw
// room for (the thermometer's bits, but 1 at the fork), with the read slots of bit 57;
// then a round trip a bit, the CRC too: it is not written ahead beyond bit 56.
TEST(RomSearch, SendsTheBitsUpToTheForkWithTheCommand) {
  const RomCode serialNeighbour = code("28 EE 94 F7 27 16 81");
  SimulatedBusExchange bus({kThermometer, serialNeighbour});
  PassiveAdapter master(bus);
  const SearchResult result = RomSearch(master).run();
  EXPECT_EQ(result.devices, sound({kThermometer, serialNeighbour}));
  ASSERT_EQ(bus.exchanges.size(), size_t{kPass + kBitByBitPass - 56});
  const auto secondPass = bus.exchanges.begin() + kPass;
  EXPECT_EQ(secondPass[0].bytes, "\xF0");
  std::string known = SlotBytes(0xF0);
  for (int bit = 0; bit < 56; ++bit) {
    const bool codeBit = (serialNeighbour[bit / 8] >> (bit % 8)) & 1;
    known += std::string("\xFE\xFE") + (codeBit ? '\xFF' : '\x00');
  }
  EXPECT_EQ(secondPass[1].bytes, known + "\xFE\xFE");
  for (int bit = 56; bit < 64; ++bit) {
    const bool codeBit = (serialNeighbour[bit / 8] >> (bit % 8)) & 1;
    const std::string direction(1, codeBit ? '\xFF' : '\x00');
    EXPECT_EQ(secondPass[2 + bit - 56].bytes, bit < 63 ? direction + "\xFE\xFE" : direction)
        << "bit " << bit + 1;
  }
}

TEST(RomSearch, StopsBetweenRoundTripsWhenAsked) {
  SimulatedBusExchange bus({kThermometer, code("28 EE 94 F7 27 16 81")});
  PassiveAdapter master(bus);
  const SearchResult result =
      RomSearch(master, [&] { return master.roundTrips() >= kPass + 4; }).run();
  EXPECT_EQ(result.outcome, SearchOutcome::Stopped);
  EXPECT_EQ(result.roundTrips, kPass + 4);
  EXPECT_EQ(result.devices, sound({kThermometer}));
}

TEST(RomSearch, ALineHeldLowEndsTheSearch) {
  struct ShortedLine : ByteExchange {
    std::string exchange(const std::string& bytes, LineSpeed, std::chrono::milliseconds) override {
      return std::string(bytes.size(), '\0');
    }
  } line;
  PassiveAdapter master(line);
  const SearchResult result = RomSearch(master).run();
  EXPECT_EQ(result.outcome, SearchOutcome::LineHeldLow);
  EXPECT_EQ(result.roundTrips, 1);
}

// A device answers the reset, but its 0s are over before the read slots sample: the first
// bit and its complement both read 1. After one retry the search says so.
TEST(RomSearch, TellsAPresenceWhoseZerosEndBeforeTheSample) {
  struct QuickDevice : ByteExchange {
    std::string exchange(const std::string& bytes, LineSpeed speed,
                         std::chrono::milliseconds) override {
      return speed == LineSpeed::Reset ? std::string("\xE0") : bytes;  // FE comes back FE
    }
  } line;
  PassiveAdapter master(line);
  const SearchResult result = RomSearch(master).run();
  EXPECT_EQ(result.outcome, SearchOutcome::ZerosUnsampled);
  EXPECT_TRUE(result.devices.empty());
  EXPECT_EQ(result.roundTrips, 4) << "two passes of a reset and the command";
  EXPECT_EQ(SearchSummaryText(result),
            "A device answered the reset, but none of its 0 bits lasted to the sample point "
            "at 22 µs.");
}

// Each device's margin is the shortest of its own 0s: where another device pulls too, the
// longer hold is what the echo shows.
TEST(RomSearch, TellsEachDevicesShortestHold) {
  const RomCode quick = code("28 EE 94 F7 27 16 01");
  const RomCode slow = code("28 EE 94 F7 27 16 81");
  BusProfile profile;
  profile.zeroHoldUs = {{quick, 23}, {slow, 45}};
  SimulatedBusExchange bus({quick, slow}, profile);
  PassiveAdapter master(bus);
  const SearchResult result = RomSearch(master).run();
  ASSERT_EQ(result.outcome, SearchOutcome::Devices);
  EXPECT_EQ(result.devices, (std::vector<FoundDevice>{{quick, true, HoldRange{22, 30}},
                                                      {slow, true, HoldRange{39, 48}}}));

  profile.zeroHoldUs = {{quick, 16}};  // released before the sample at 22 µs
  SimulatedBusExchange tooQuick({quick}, profile);
  PassiveAdapter quickMaster(tooQuick);
  EXPECT_EQ(RomSearch(quickMaster).run().outcome, SearchOutcome::ZerosUnsampled);
}

// What an unfinished search may tell about the devices it did not find: only those
// before the last one found, in the walk's order (bit 1 first, 0 before 1), were walked.
TEST(RomSearch, AnUnfinishedSearchPassedOnlyTheCodesBeforeItsLastDevice) {
  const RomCode before = code("10 EE 94 F7 27 16 01");  // 0x10 has 0 where 0x28 has 1 (bit 4)
  const RomCode after = code("28 EF 94 F7 27 16 01");   // 1 at bit 9, the thermometer 0
  SearchResult unfinished{SearchOutcome::Unfinished, sound({kThermometer})};
  unfinished.walkedTo = kThermometer;
  EXPECT_TRUE(SearchPassedCode(unfinished, before));
  EXPECT_TRUE(SearchPassedCode(unfinished, kThermometer));
  EXPECT_FALSE(SearchPassedCode(unfinished, after));
  EXPECT_FALSE(SearchPassedCode(unfinished, kButton));
  unfinished.walkedTo.reset();
  EXPECT_FALSE(SearchPassedCode(unfinished, before)) << "nothing found, nothing walked";
  EXPECT_TRUE(SearchPassedCode({SearchOutcome::Devices}, kButton));
  EXPECT_TRUE(SearchPassedCode({SearchOutcome::NoPresence}, kButton));
  EXPECT_FALSE(SearchPassedCode({SearchOutcome::Stopped}, before));
}

TEST(RomSearch, SummaryTellsWhatTheSearchDid) {
  using std::chrono::microseconds;
  const std::vector<FoundDevice> three = sound(randomCodes(3, 3));
  struct Case {
    SearchResult result;
    const char* text;
  };
  const Case cases[] = {
      {{SearchOutcome::Devices, three, 198, microseconds(14400)}, "3 devices, 14 ms, 198 round trips"},
      {{SearchOutcome::Devices, {three[0]}, 66, microseconds(4600)}, "1 device, 5 ms, 66 round trips"},
      {{SearchOutcome::Devices, {}, 1, microseconds(200)}, "0 devices, 0 ms, 1 round trip"},
      {{SearchOutcome::NoPresence, {}, 1, microseconds(900)}, "No device answered the reset."},
      {{SearchOutcome::LineHeldLow, {}, 1, microseconds(900)},
       "The line is held low: a short circuit or no pull-up."},
      {{SearchOutcome::NoEcho, {}, 1, microseconds(900)}, "No echo: check the adapter and the port."},
      {{SearchOutcome::Stopped, {three[0]}, 80, microseconds(6000)},
       "Stopped: 1 device, 6 ms, 80 round trips"},
      {{SearchOutcome::Unfinished, {three[0]}, 140, microseconds(9000)},
       "Unfinished, the bus changed during the search: 1 device, 9 ms, 140 round trips"},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchSummaryText(c.result), c.text);
}

}  // namespace

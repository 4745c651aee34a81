// Reading the thermometers on a bus: the wire steps, the waits and the outcomes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "PassiveAdapter.h"
#include "OneWireCodec.h"
#include "RomCode.h"
#include "SimulatedBusExchange.h"
#include "ThermometerReader.h"

namespace {

using std::chrono::microseconds;

RomCode code(const char* text) { return *parseRomCode(text); }

const RomCode kThermometer = code("28 EE 94 F7 27 16 01");
const RomCode kOldThermometer = code("10 12 34 56 78 9A BC");
const RomCode kSerialNumber = code("01 AA BB CC DD EE FF");

std::string matchRom(const RomCode& rom) {
  std::string slots = SlotBytes(0x55);
  for (uint8_t byte : rom) slots += SlotBytes(byte);
  return slots;
}

// A line where every reset finds a presence pulse and nobody sends a 0: slots come back
// as sent. Records the exchanges.
class PresenceOnlyLine : public ByteExchange {
 public:
  std::string exchange(const std::string& bytes, LineSpeed speed,
                       std::chrono::milliseconds) override {
    sent.push_back(bytes);
    if (speed == LineSpeed::Reset) return resetEcho;
    return bytes.substr(0, echoBudget(bytes.size()));
  }
  size_t echoBudget(size_t wanted) {
    if (!echoLimit) return wanted;
    const size_t given = std::min(wanted, *echoLimit);
    *echoLimit -= given;
    return given;
  }

  std::vector<std::string> sent;
  std::string resetEcho = "\xE0";
  std::optional<size_t> echoLimit;
};

struct Reading {
  PresenceOnlyLine line;
  PassiveAdapter master{line};
  std::vector<microseconds> waits;
  bool stopInWait = false;

  BusReading readAll(const std::vector<RomCode>& devices) {
    const auto idle = [this](microseconds time) {
      waits.push_back(time);
      return !stopInWait;
    };
    return ThermometerReader(master, idle).readAll(devices);
  }
};

const std::string kReset = "\xF0";

// Power supply and scratchpad first (for the resolution), one Skip ROM conversion, then
// each scratchpad. Both have a supply of their own (the power slot reads 1): a read slot
// after three quarters of the longest time (750 ms, the scratchpads being unsound) asks
// whether they are done, and nobody pulls it low.
TEST(ThermometerReader, ConvertsAnAllThermometerBusAtOnce) {
  Reading reading;
  const BusReading result = reading.readAll({kThermometer, kOldThermometer});
  EXPECT_EQ(result.outcome, BusReadOutcome::Read);
  const std::string readScratchpad = SlotBytes(0xBE) + ReadSlots(72);
  const std::vector<std::string> expected{
      kReset, matchRom(kThermometer) + SlotBytes(0xB4) + ReadSlots(1),
      kReset, matchRom(kThermometer) + readScratchpad,
      kReset, matchRom(kOldThermometer) + SlotBytes(0xB4) + ReadSlots(1),
      kReset, matchRom(kOldThermometer) + readScratchpad,
      kReset, SlotBytes(0xCC) + SlotBytes(0x44), ReadSlots(1),
      kReset, matchRom(kThermometer) + readScratchpad,
      kReset, matchRom(kOldThermometer) + readScratchpad,
  };
  EXPECT_EQ(reading.line.sent, expected);
  EXPECT_EQ(reading.waits, std::vector<microseconds>{microseconds(562500)});
  ASSERT_EQ(result.readings.size(), 2u);
  EXPECT_EQ(result.readings[0].code, kThermometer);
  EXPECT_EQ(result.readings[1].code, kOldThermometer);
  for (const DeviceReading& device : result.readings) {
    EXPECT_EQ(device.reading.kind, ReadingKind::NoAnswer);
    EXPECT_EQ(device.parasitePowered, false) << "the power slot read 1";
    EXPECT_EQ(device.shortestHold, std::nullopt);
  }
}

TEST(ThermometerReader, SendsNothingWithoutAThermometer) {
  Reading reading;
  EXPECT_EQ(reading.readAll({kSerialNumber}).outcome, BusReadOutcome::NoThermometer);
  EXPECT_EQ(reading.readAll({}).outcome, BusReadOutcome::NoThermometer);
  EXPECT_TRUE(reading.line.sent.empty());
}

TEST(ThermometerReader, EndsOnAFailingLineOrAStop) {
  struct Case {
    const char* name;
    std::string resetEcho;
    std::optional<size_t> echoLimit;
    bool stopInWait;
    BusReadOutcome outcome;
    size_t exchanges;
  };
  const Case cases[] = {
      {"line held low", std::string(1, '\0'), {}, false, BusReadOutcome::LineHeldLow, 1},
      {"no echo to the reset", "", {}, false, BusReadOutcome::NoEcho, 1},
      {"the scratchpad comes back short", "\xE0", 8 * 9 + 8 + 1 + 10, false,
       BusReadOutcome::NoEcho, 4},
      {"stopped in the conversion wait", "\xE0", {}, true, BusReadOutcome::Stopped, 6},
  };
  for (const Case& c : cases) {
    Reading reading;
    reading.line.resetEcho = c.resetEcho;
    reading.line.echoLimit = c.echoLimit;
    reading.stopInWait = c.stopInWait;
    const BusReading result = reading.readAll({kThermometer});
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_TRUE(result.readings.empty()) << c.name;
    EXPECT_EQ(reading.line.sent.size(), c.exchanges) << c.name;
  }
}

TEST(ThermometerReader, StopsBetweenRoundTripsWhenAsked) {
  PresenceOnlyLine line;
  PassiveAdapter master(line);
  const BusReading result =
      ThermometerReader(master, [](microseconds) { return true; },
                        [&] { return master.roundTrips() >= 3; })
          .readAll({kThermometer});
  EXPECT_EQ(result.outcome, BusReadOutcome::Stopped);
  EXPECT_EQ(line.sent.size(), 3u);
}

TEST(ThermometerReader, SummaryTellsWhatTheReadDid) {
  using std::chrono::milliseconds;
  const struct {
    BusReading reading;
    const char* text;
  } cases[] = {
      {{BusReadOutcome::Read, {DeviceReading{kThermometer}, DeviceReading{kOldThermometer}},
        milliseconds(812)},
       "2 thermometers read, 812 ms"},
      {{BusReadOutcome::Read, {DeviceReading{kThermometer}}, milliseconds(1500)},
       "1 thermometer read, 1500 ms"},
      {{BusReadOutcome::NoThermometer}, "No thermometer on the bus."},
      {{BusReadOutcome::LineHeldLow}, "The line is held low: a short circuit or no pull-up."},
      {{BusReadOutcome::NoEcho}, "No echo: check the adapter and the port."},
      {{BusReadOutcome::Stopped}, "Reading stopped."},
  };
  for (const auto& c : cases) EXPECT_EQ(BusReadingSummaryText(c.reading), c.text);
}


// Whole reads on the simulator's bus model: each conversion wait is idle time on the
// model's clock.
class ReadOnTheBusModel : public ::testing::Test {
 protected:
  BusReading readAll(const std::vector<RomCode>& devices, const BusProfile& profile = {}) {
    return read(devices, devices, profile, false);
  }
  // ThermometerReader::readEach of `asked` on a bus of `devices`.
  BusReading readEach(const std::vector<RomCode>& devices, const std::vector<RomCode>& asked,
                      const BusProfile& profile = {}) {
    return read(devices, asked, profile, true);
  }
  BusReading read(const std::vector<RomCode>& devices, const std::vector<RomCode>& asked, const BusProfile& profile,
                  bool each) {
    bus = std::make_unique<SimulatedBusExchange>(devices, profile);
    PassiveAdapter master(*bus);
    const auto idle = [this](microseconds time) {
      waits.push_back(time);
      bus->idleFor(static_cast<double>(time.count()));
      return true;
    };
    ThermometerReader reader(master, idle);
    return each ? reader.readEach(asked) : reader.readAll(asked);
  }
  // The exchanges that carried a Convert T.
  std::vector<std::string> conversions() const {
    std::vector<std::string> sent;
    for (const SimulatedBusExchange::Exchange& step : bus->exchanges)
      if (step.bytes.find(SlotBytes(0x44)) != std::string::npos) sent.push_back(step.bytes);
    return sent;
  }

  static const DeviceReading& readingOf(const BusReading& result, const RomCode& rom) {
    const auto it = std::find_if(result.readings.begin(), result.readings.end(),
                                 [&](const DeviceReading& d) { return d.code == rom; });
    EXPECT_NE(it, result.readings.end());
    return *it;
  }

  // The waits of a 12-bit conversion asked `polls` times after the first: three quarters
  // of its 750 ms, then 10 ms each.
  static std::vector<microseconds> pollWaits(size_t polls) {
    std::vector<microseconds> waits(polls + 1, microseconds(10000));
    waits.front() = microseconds(562500);
    return waits;
  }
  // The polls of the bus model's 12-bit conversion: done at 750 ms on its clock.
  const std::vector<microseconds> kPollsUntil750Ms = pollWaits(19);

  std::unique_ptr<SimulatedBusExchange> bus;
  std::vector<microseconds> waits;
};

TEST_F(ReadOnTheBusModel, ReadsOneThermometer) {
  BusProfile profile;
  profile.celsius[kThermometer] = 23.0625;
  const BusReading result = readAll({kThermometer}, profile);
  ASSERT_EQ(result.outcome, BusReadOutcome::Read);
  const DeviceReading& device = readingOf(result, kThermometer);
  EXPECT_EQ(DeviceReadingText(device), "23.0625 °C");
  EXPECT_EQ(PowerSupplyText(device), "external");
  EXPECT_EQ(device.shortestHold, (HoldRange{30, 39})) << "the model's 35 µs hold";
  EXPECT_EQ(waits, kPollsUntil750Ms) << "asked every 10 ms from 562.5 ms until its 750 ms are over";
}

// With parasite power, one conversion for all and one wait, as long as the slowest
// resolution needs.
TEST_F(ReadOnTheBusModel, ConvertsSeveralAtOnceWithOneWait) {
  const RomCode nineBits = code("28 01 00 00 00 00 01");
  const RomCode tenBits = code("22 02 00 00 00 00 02");
  BusProfile profile;
  profile.celsius = {{nineBits, -10.125}, {tenBits, 0.25}};
  profile.resolutionBits = {{nineBits, 9}, {tenBits, 10}};
  profile.parasite = {nineBits, tenBits};
  const BusReading result = readAll({nineBits, tenBits}, profile);
  ASSERT_EQ(result.outcome, BusReadOutcome::Read);
  // 9 bits count halves: the lower bits of -10.125 (FF5E) dropped leave FF58.
  EXPECT_EQ(DeviceReadingText(readingOf(result, nineBits)), "-10.5 °C");
  EXPECT_EQ(DeviceReadingText(readingOf(result, tenBits)), "0.25 °C");
  EXPECT_EQ(waits, std::vector<microseconds>{microseconds(187500)});
}

TEST_F(ReadOnTheBusModel, ReadsAParasitePoweredOneAndHintsAtAWeakPullUp) {
  BusProfile profile;
  profile.celsius[kOldThermometer] = 25.0625;
  profile.parasite = {kOldThermometer};
  const BusReading read = readAll({kOldThermometer}, profile);
  ASSERT_EQ(read.outcome, BusReadOutcome::Read);
  EXPECT_EQ(PowerSupplyText(readingOf(read, kOldThermometer)), "parasite");
  EXPECT_EQ(DeviceReadingText(readingOf(read, kOldThermometer)), "25.0625 °C");

  waits.clear();
  profile.weakPullup = true;  // it restarts in every conversion: converted once more
  const BusReading restarted = readAll({kOldThermometer}, profile);
  ASSERT_EQ(restarted.outcome, BusReadOutcome::Read);
  EXPECT_EQ(DeviceReadingText(readingOf(restarted, kOldThermometer)),
            "not converted (85 °C is the power-on value); parasite-powered: it may need a "
            "stronger pull-up");
  EXPECT_EQ(waits.size(), 2u);
}

// Other devices on the bus change nothing: one Skip ROM conversion for the whole bus,
// asked until the slowest resolution is done, whichever thermometer comes first.
TEST_F(ReadOnTheBusModel, ConvertsTheWholeBusAtOnceBesideOtherDevices) {
  const RomCode nineBits = code("28 01 00 00 00 00 01");
  BusProfile profile;
  profile.celsius = {{kThermometer, -55}, {nineBits, 20.5}};
  profile.resolutionBits = {{nineBits, 9}};
  const BusReading result = readAll({kSerialNumber, nineBits, kThermometer}, profile);
  ASSERT_EQ(result.outcome, BusReadOutcome::Read);
  ASSERT_EQ(result.readings.size(), 2u);
  EXPECT_EQ(DeviceReadingText(readingOf(result, kThermometer)), "-55.0000 °C");
  EXPECT_EQ(DeviceReadingText(readingOf(result, nineBits)), "20.5 °C");
  EXPECT_EQ(waits, kPollsUntil750Ms);
  int conversions = 0;
  for (const SimulatedBusExchange::Exchange& step : bus->exchanges) {
    EXPECT_NE(step.bytes.substr(0, 8 * 9), matchRom(kSerialNumber));
    if (step.bytes.find(SlotBytes(0x44)) != std::string::npos) {
      EXPECT_EQ(step.bytes, SlotBytes(0xCC) + SlotBytes(0x44));
      ++conversions;
    }
  }
  EXPECT_EQ(conversions, 1);
}

// Devices with their own supply that finish at different times: the read slots after
// the one conversion read 0 until the last is done, and every scratchpad then holds the
// new temperature.
TEST_F(ReadOnTheBusModel, AsksUntilTheLastDeviceIsDone) {
  const RomCode quick = code("28 01 00 00 00 00 01");
  const RomCode slow = code("28 02 00 00 00 00 02");
  BusProfile profile;
  profile.celsius = {{quick, 21.5}, {slow, 22.5}, {kThermometer, 23.5}};
  profile.conversionMs = {{quick, 120}, {slow, 600}, {kThermometer, 355}};
  const BusReading result = readAll({quick, slow, kThermometer}, profile);
  ASSERT_EQ(result.outcome, BusReadOutcome::Read);
  EXPECT_EQ(DeviceReadingText(readingOf(result, quick)), "21.5000 °C");
  EXPECT_EQ(DeviceReadingText(readingOf(result, slow)), "22.5000 °C");
  EXPECT_EQ(DeviceReadingText(readingOf(result, kThermometer)), "23.5000 °C");
  EXPECT_EQ(waits, pollWaits(4));
  const auto poll = std::count_if(bus->exchanges.begin(), bus->exchanges.end(),
                                  [](const auto& step) { return step.bytes == ReadSlots(1); });
  EXPECT_EQ(poll, 5);
}

// The limit is the longest datasheet time (750 ms at 12 bits) and 100 ms. The wired AND
// cannot tell who is late: each is converted once more alone, and asked until its own
// limit; the one still busy then is not converted.
TEST_F(ReadOnTheBusModel, ADeviceNotDoneByTheLimitIsNotConverted) {
  const RomCode stuck = code("28 02 00 00 00 00 02");
  BusProfile profile;
  profile.celsius = {{kThermometer, 23.5}, {stuck, 22.5}};
  profile.conversionMs = {{kThermometer, 400}, {stuck, 5000}};
  const BusReading result = readAll({kThermometer, stuck}, profile);
  ASSERT_EQ(result.outcome, BusReadOutcome::Read);
  EXPECT_EQ(DeviceReadingText(readingOf(result, kThermometer)), "23.5000 °C");
  EXPECT_EQ(DeviceReadingText(readingOf(result, stuck)),
            "not converted (still busy when its time was up)");
  // 30 polls for the bus, one for the thermometer alone (done before the first), 30 for
  // the stuck one.
  std::vector<microseconds> expected = pollWaits(29);
  expected.push_back(microseconds(562500));
  for (const microseconds wait : pollWaits(29)) expected.push_back(wait);
  EXPECT_EQ(waits, expected);
}

// A few of the bus's thermometers: each started after Match ROM, the quickest first, and
// the read slots after the slowest say when all are done; the other thermometer is not
// touched. On parasite power they convert one at a time, each with its own wait.
TEST_F(ReadOnTheBusModel, ReadEachConvertsOnlyTheThermometersAsked) {
  const RomCode nineBits = code("28 01 00 00 00 00 01");
  const RomCode untouched = code("28 02 00 00 00 00 02");
  BusProfile profile;
  profile.celsius = {{kThermometer, 23.5}, {nineBits, 20.5}, {untouched, 30}};
  profile.resolutionBits = {{nineBits, 9}};
  const BusReading result = readEach({kThermometer, nineBits, untouched}, {kThermometer, nineBits}, profile);
  ASSERT_EQ(result.outcome, BusReadOutcome::Read);
  ASSERT_EQ(result.readings.size(), 2u);
  EXPECT_EQ(DeviceReadingText(readingOf(result, kThermometer)), "23.5000 °C");
  EXPECT_EQ(DeviceReadingText(readingOf(result, nineBits)), "20.5 °C");
  EXPECT_EQ(conversions(), (std::vector<std::string>{matchRom(nineBits) + SlotBytes(0x44),
                                                     matchRom(kThermometer) + SlotBytes(0x44)}));
  EXPECT_EQ(waits, kPollsUntil750Ms);
  for (const SimulatedBusExchange::Exchange& step : bus->exchanges)
    EXPECT_FALSE(step.bytes.starts_with(matchRom(untouched))) << "the thermometer not asked";

  waits.clear();
  profile.parasite = {kThermometer, nineBits};
  const BusReading parasite = readEach({kThermometer, nineBits, untouched}, {kThermometer, nineBits}, profile);
  EXPECT_EQ(DeviceReadingText(readingOf(parasite, kThermometer)), "23.5000 °C");
  EXPECT_EQ(DeviceReadingText(readingOf(parasite, nineBits)), "20.5 °C");
  EXPECT_EQ(conversions().size(), 2u);
  EXPECT_EQ(waits, (std::vector<microseconds>{microseconds(750000), microseconds(93750)}));
}

// A parasite-powered device anywhere among them keeps the fixed idle wait: a read slot
// would take its power.
TEST_F(ReadOnTheBusModel, AParasitePoweredDeviceKeepsTheFixedWait) {
  BusProfile profile;
  profile.celsius = {{kThermometer, 23.5}, {kOldThermometer, 24.5}};
  profile.parasite = {kOldThermometer};
  const BusReading result = readAll({kThermometer, kOldThermometer}, profile);
  ASSERT_EQ(result.outcome, BusReadOutcome::Read);
  EXPECT_EQ(DeviceReadingText(readingOf(result, kThermometer)), "23.5000 °C");
  EXPECT_EQ(DeviceReadingText(readingOf(result, kOldThermometer)), "24.5000 °C");
  EXPECT_EQ(waits, std::vector<microseconds>{microseconds(750000)});
  for (const SimulatedBusExchange::Exchange& step : bus->exchanges)
    EXPECT_NE(step.bytes, ReadSlots(1)) << "no poll";
}

}  // namespace

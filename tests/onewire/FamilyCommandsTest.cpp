// Each family's commands against the simulated devices of its datasheet, and the
// answers that break a protocol, which must be errors and never values.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <tuple>

#include "PassiveAdapter.h"
#include "DeviceErrors.h"
#include "DeviceMemory.h"
#include "Ds2406Switch.h"
#include "Ds2408Switch.h"
#include "Ds2413Switch.h"
#include "Ds2423Counter.h"
#include "DeviceProperties.h"
#include "Ds2438Monitor.h"
#include "Ds2450Converter.h"
#include "OneWireCodec.h"
#include "OneWireCrc16.h"
#include "OneWireCrc8.h"
#include "RomCode.h"
#include "SimulatedBusExchange.h"
#include "FamilyProperties.h"
#include "OneWireCrc8.h"
#include "SwitchProperties.h"
#include "ThermometerDevice.h"
#include "ThermometerReader.h"

namespace {

using std::chrono::microseconds;

RomCode code(const char* text) { return *parseRomCode(text); }

// One device on the simulated bus, reached through a DeviceLink whose idle waits move
// the line's clock.
struct OneDevice {
  explicit OneDevice(const RomCode& rom, BusProfile profile = {})
      : exchange({rom}, profile), device(master, rom, idle()), link(device) {}

  AddressedDevice::IdleWait idle() {
    return [this](microseconds time) {
      idled += time;
      exchange.idleFor(static_cast<double>(time.count()));
      return true;
    };
  }

  SimulatedBusExchange exchange;
  PassiveAdapter master{exchange};
  microseconds idled{0};
  AddressedDevice device;
  DeviceLink link;
};

// A device on any line, with idle waits that pass at once.
struct LinkOn {
  explicit LinkOn(ByteExchange& line, const RomCode& rom) : master(line), device(master, rom, [](microseconds) { return true; }) {}
  PassiveAdapter master;
  AddressedDevice device;
  DeviceLink link{device};
};

// The AN27 example: CRC16 0x90F1, then the byte 0x75, gives 0x6390. AN937's: the CRC16 of
// "123456789" is 0xBB3D, sent inverted as C2 44, and a buffer with it appended gives 0xB001.
TEST(OneWireCrc16, MatchesTheApplicationNotes) {
  const uint8_t byte = 0x75;
  EXPECT_EQ(OneWireCrc16(&byte, 1, 0x90F1), 0x6390);
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0xC2, 0x44};
  EXPECT_EQ(OneWireCrc16(digits, 9), 0xBB3D);
  EXPECT_TRUE(InvertedCrc16Matches(digits, 9, 0xC2, 0x44));
  EXPECT_FALSE(InvertedCrc16Matches(digits, 9, 0xC3, 0x44));
  EXPECT_EQ(OneWireCrc16(digits, sizeof digits), 0xB001);
}

struct SwitchCase {
  const char* rom;
  uint8_t inputs;  // what drives the pins from outside
  uint8_t on;      // switched on
  uint8_t sensed;  // then read at the pins
};

class SwitchWrite : public testing::TestWithParam<SwitchCase> {};

SwitchState writeAndRead(DeviceLink& link, uint8_t family, uint8_t on, bool readAgain) {
  switch (family) {
    case 0x29: {
      Ds2408Switch device(link);
      const SwitchState written = device.write(on);
      return readAgain ? device.read() : written;
    }
    case 0x12: {
      Ds2406Switch device(link);
      const SwitchState written = device.write(on);
      return readAgain ? device.read() : written;
    }
    default: {
      Ds2413Switch device(link);
      const SwitchState written = device.write(on);
      return readAgain ? device.read() : written;
    }
  }
}

// A switch switched reads back as switched; a pin whose transistor conducts reads low.
TEST_P(SwitchWrite, ReadsBackWhatWasSwitched) {
  const SwitchCase& c = GetParam();
  const RomCode rom = code(c.rom);
  BusProfile profile;
  profile.inputs[rom] = c.inputs;
  OneDevice bus(rom, profile);
  for (const bool readAgain : {false, true}) {
    const SwitchState state = writeAndRead(bus.link, rom[0], c.on, readAgain);
    EXPECT_EQ(OnMask(state), c.on);
    EXPECT_EQ(SensedMask(state), c.sensed);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, SwitchWrite,
                         testing::Values(SwitchCase{"3A 01 02 03 04 05 06", 0xFF, 0x01, 0x02},
                                         SwitchCase{"3A 01 02 03 04 05 06", 0xFE, 0x02, 0x00},
                                         SwitchCase{"85 01 02 03 04 05 06", 0xFF, 0x03, 0x00},
                                         SwitchCase{"29 01 02 03 04 05 06", 0xFF, 0x05, 0xFA},
                                         SwitchCase{"29 01 02 03 04 05 06", 0x0F, 0x00, 0x0F},
                                         SwitchCase{"12 01 02 03 04 05 06", 0xFF, 0x02, 0x01},
                                         SwitchCase{"12 01 02 03 04 05 06", 0xFD, 0x00, 0x01}));

TEST(SwitchTexts, NameEachChannelOrTheMasks) {
  const SwitchState ds2413 = Ds2413Switch::decode(0x3C);  // A on and low, B off and high
  EXPECT_EQ(SwitchStateText(ds2413), "A on (low), B off (high)");
  EXPECT_EQ(SwitchStateText(Ds2408Switch::decode(0xF0, 0xFA, 0x00)), "PIO 05, sensed F0");
}

// Switching changes the pins, which sets the activity latches; "Reset activity" clears them.
TEST(Ds2408Switch, ResetsItsActivityLatches) {
  OneDevice bus(code("29 01 02 03 04 05 06"));
  Ds2408Switch device(bus.link);
  device.write(0x81);
  EXPECT_EQ(ActivityMask(device.read()), 0x81);
  EXPECT_EQ(ActivityMask(device.resetActivity()), 0x00);
}

// A device that confirms a write but keeps its latches: the read-back says so.
TEST(Switches, ADroppedWriteIsNotTaken) {
  for (const char* text : {"3A 01 02 03 04 05 06", "29 01 02 03 04 05 06", "12 01 02 03 04 05 06"}) {
    const RomCode rom = code(text);
    BusProfile profile;
    profile.dropsWrites.insert(rom);
    OneDevice bus(rom, profile);
    EXPECT_THROW(writeAndRead(bus.link, rom[0], 0x01, false), WriteNotTakenError) << text;
  }
}

// A line where a device answers each reset and the read slots give the scripted bytes:
// answers that no simulated device would give. A verification pass finds the device
// whatever code it follows.
class ScriptedAnswers : public ByteExchange {
 public:
  explicit ScriptedAnswers(std::vector<uint8_t> answer) : answer_(answer.begin(), answer.end()) {}

  std::string exchange(const std::string& bytes, LineSpeed speed, std::chrono::milliseconds) override {
    if (speed == LineSpeed::Reset) return "\xE0";
    sent.push_back(bytes);
    if (bytes.starts_with(SlotBytes(0xF0))) return followed(bytes);
    std::string echo = bytes;
    for (char& slot : echo) {
      if (slot != kReadSlot) continue;
      const bool bit = !answer_.empty() && ((answer_.front() >> bit_) & 1);
      if (++bit_ == 8 && !answer_.empty()) {
        answer_.pop_front();
        bit_ = 0;
      }
      slot = bit ? kReadSlot : '\xF8';
    }
    return echo;
  }

  std::vector<std::string> sent;  // each exchange's slots

 private:
  // Each bit's pair answers as a device taking the direction written after it.
  static std::string followed(std::string echo) {
    for (size_t pair = 8; pair + 2 < echo.size(); pair += 3) {
      const bool direction = echo[pair + 2] != '\x00';
      echo[pair] = direction ? kReadSlot : '\xF8';
      echo[pair + 1] = direction ? '\xF8' : kReadSlot;
    }
    return echo;
  }

  std::deque<uint8_t> answer_;
  int bit_ = 0;
};

struct BadAnswer {
  const char* what;
  std::vector<uint8_t> answer;
  std::function<void(DeviceLink&)> operation;
};

Bytes withInvertedCrc16(Bytes covered, size_t skip, bool spoil) {
  auto crc = static_cast<uint16_t>(~OneWireCrc16(covered.data(), covered.size()));
  if (spoil) crc ^= 0x0100;
  Bytes answer(covered.begin() + static_cast<long>(skip), covered.end());
  answer.push_back(static_cast<uint8_t>(crc & 0xFF));
  answer.push_back(static_cast<uint8_t>(crc >> 8));
  return answer;
}

TEST(BrokenAnswers, AreErrorsNeverValues) {
  const RomCode rom = code("3A 01 02 03 04 05 06");
  const Bytes registers{0xF0, 0x88, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x88, 0xFF, 0xFF};
  const Bytes counter{0xA5, 0xDF, 0x01, 0xFF, 0xD2, 0x04, 0x00, 0x00, 0, 0, 0, 0};
  const MemoryLayout& ds2431 = *FindMemoryLayout(0x2D);
  const MemoryLayout& ds2502 = *FindMemoryLayout(0x09);
  const Bytes converterPage{0xAA, 0x08, 0x00, 0x08, 0x8C, 0x08, 0x8C, 0x08, 0x8C, 0x08, 0x8C};
  const std::vector<BadAnswer> cases{
      {"bad complement", {0x5B}, [](DeviceLink& l) { Ds2413Switch(l).read(); }},
      {"no AA after a write", {0xFF, 0x78}, [](DeviceLink& l) { Ds2413Switch(l).write(1); }},
      {"bad CRC16 of the registers", withInvertedCrc16(registers, 3, true), [](DeviceLink& l) { Ds2408Switch(l).read(); }},
      {"no AA after a latch reset", {0x00}, [](DeviceLink& l) { Ds2408Switch(l).resetActivity(); }},
      {"bad CRC16 of the channel info", {0x4F, 0xFF, 0x12, 0x34}, [](DeviceLink& l) { Ds2406Switch(l).read(); }},
      {"bad CRC16 of a counter", withInvertedCrc16(counter, 3, true), [](DeviceLink& l) { Ds2423Counter(l).readPage(14); }},
      {"bad CRC-8 of a page", {0x0F, 0x10, 0x19, 0xF6, 0x01, 0, 0, 0, 0x00},
       [](DeviceLink& l) { Ds2438Monitor(l).readPage(0); }},
      {"bad CRC of an EPROM's answer", Bytes(1 + 128 + 1, 0x55),
       [&](DeviceLink& l) { DeviceMemory(l, ds2502).read(); }},
      {"bad CRC16 of a scratchpad write", {0x00, 0x00},
       [&](DeviceLink& l) { DeviceMemory(l, ds2431).write(0, Bytes(8, 0x11)); }},
      {"bad CRC16 of an A/D page", withInvertedCrc16(converterPage, 3, true),
       [](DeviceLink& l) { Ds2450Converter(l).readPage(1); }},
      {"bad CRC16 of an A/D write", withInvertedCrc16({0x55, 0x09, 0x00, 0x01}, 4, true),
       [](DeviceLink& l) { Ds2450Converter(l).writeByte(0x09, 0x01); }},
  };
  for (const BadAnswer& c : cases) {
    Bytes answer = c.answer;
    // The DS2431's protection bytes come first: open pages.
    if (std::string(c.what) == "bad CRC16 of a scratchpad write") answer.insert(answer.begin(), 4, 0x00);
    ScriptedAnswers line(answer);
    LinkOn on(line, rom);
    EXPECT_THROW(c.operation(on.link), DeviceAnswerError) << c.what;
  }
  // The same counter answer with its CRC16 intact is a value.
  ScriptedAnswers line(withInvertedCrc16(counter, 3, false));
  LinkOn on(line, rom);
  EXPECT_EQ(Ds2423Counter(on.link).readPage(14), 1234u);
  // So is the A/D converter's page, and a write whose CRC16 is sound but whose read-back
  // differs is not taken.
  ScriptedAnswers page(withInvertedCrc16(converterPage, 3, false));
  LinkOn converter(page, code("20 01 02 03 04 05 06"));
  EXPECT_EQ(Ds2450Converter(converter.link).readPage(1), Bytes(converterPage.begin() + 3, converterPage.end()));
  Bytes written = withInvertedCrc16({0x55, 0x09, 0x00, 0x01}, 4, false);
  written.push_back(0x00);
  ScriptedAnswers kept(written);
  LinkOn dropped(kept, code("20 01 02 03 04 05 06"));
  EXPECT_THROW(Ds2450Converter(dropped.link).writeByte(0x09, 0x01), WriteNotTakenError);
}

// The DS2450 at power-on converts 8 bits on the 2.56 V range: the first reading sets
// every channel to 16 bits on 5.12 V (eight one-byte writes), and reads each input to
// within a step; the next reading writes nothing.
TEST(Ds2450Converter, SetsItsChannelsOnceAndReadsTheFourInputs) {
  const RomCode rom = code("20 01 02 03 04 05 06");
  BusProfile profile;
  profile.adInputs[rom] = {1.5, 0.0, 5.1, 2.5};
  OneDevice bus(rom, profile);
  const auto writes = [&] {
    return std::count_if(bus.exchange.exchanges.begin(), bus.exchange.exchanges.end(), [&](const auto& step) {
      return step.bytes.starts_with(MatchRomSlots(rom) + SlotBytes(0x55));
    });
  };
  for (const long expectedWrites : {8L, 8L}) {
    const AdConverterReading reading = Ds2450Converter(bus.link).read();
    for (size_t channel = 0; channel < 4; ++channel)
      EXPECT_NEAR(reading.volts[channel], profile.adInputs[rom][channel], 5.12 / 65536) << channel;
    EXPECT_EQ(writes(), expectedWrites);
  }
  EXPECT_EQ(bus.idled, 2 * std::chrono::microseconds(4 * 16 * 80 + 160));
  EXPECT_EQ(AdConverterReadingText({{1.5, 0, 5.1, 2.5}}), "A 1.500 V, B 0.000 V, C 5.100 V, D 2.500 V");
}

struct MemoryCase {
  const char* what;
  const char* rom;
  size_t offset;
  size_t length;
};

class MemoryWrite : public testing::TestWithParam<MemoryCase> {};

Bytes pattern(size_t length, uint8_t first) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7);
  return bytes;
}

// What is written reads back, and every byte around it keeps its old value.
TEST_P(MemoryWrite, ChangesOnlyTheBytesAsked) {
  const MemoryCase& c = GetParam();
  const RomCode rom = code(c.rom);
  const MemoryLayout& layout = *FindMemoryLayout(rom[0]);
  BusProfile profile;
  const Bytes before = pattern(layout.size, 0x30);
  profile.memory[rom] = before;
  OneDevice bus(rom, profile);
  DeviceMemory memory(bus.link, layout);
  const Bytes data = pattern(c.length, 0xA1);
  memory.write(c.offset, data);
  Bytes expected = before;
  std::copy(data.begin(), data.end(), expected.begin() + static_cast<long>(c.offset));
  EXPECT_EQ(memory.read(), expected);
  // Each row copied is followed by its programming time with the line idle.
  const size_t rows = (c.offset + c.length + layout.rowSize - 1) / layout.rowSize - c.offset / layout.rowSize;
  EXPECT_EQ(bus.idled, layout.programmingTime * static_cast<long>(rows));
}

INSTANTIATE_TEST_SUITE_P(
    Families, MemoryWrite,
    testing::Values(MemoryCase{"DS2431 aligned row", "2D 01 02 03 04 05 06", 8, 8},
                    MemoryCase{"DS2431 part of two rows", "2D 01 02 03 04 05 06", 3, 7},
                    MemoryCase{"DS2431 across pages", "2D 01 02 03 04 05 06", 28, 8},
                    MemoryCase{"DS2431 whole memory", "2D 01 02 03 04 05 06", 0, 128},
                    MemoryCase{"DS2433 part of a row", "23 01 02 03 04 05 06", 40, 3},
                    MemoryCase{"DS2433 across pages", "23 01 02 03 04 05 06", 500, 12},
                    MemoryCase{"DS28EC20 last bytes", "43 01 02 03 04 05 06", 2550, 10},
                    MemoryCase{"DS1992", "08 01 02 03 04 05 06", 17, 20},
                    MemoryCase{"DS1996", "0C 01 02 03 04 05 06", 8000, 100},
                    MemoryCase{"DS2430A", "14 01 02 03 04 05 06", 5, 4}));

// Pages protected by the device's protection bytes are refused after those are read, and
// nothing else goes on the wire; a write past the end is refused before anything does.
TEST(MemoryWrite, RefusesProtectedPagesAndThePastTheEnd) {
  const RomCode rom = code("2D 01 02 03 04 05 06");
  BusProfile profile;
  profile.protectedPages[rom] = {1};
  OneDevice bus(rom, profile);
  DeviceMemory memory(bus.link, *FindMemoryLayout(0x2D));
  EXPECT_EQ(memory.protection(), (std::vector<PageProtection>{PageProtection::Open, PageProtection::WriteProtected,
                                                              PageProtection::Open, PageProtection::Open}));
  const Bytes before = memory.read();
  const size_t exchanges = bus.exchange.exchanges.size();
  EXPECT_THROW(memory.write(30, Bytes(4, 0x00)), RequestRefusedError);
  // The verification pass, then Read Memory of the protection bytes, each after its
  // reset: no scratchpad write.
  EXPECT_EQ(bus.exchange.exchanges.size(), exchanges + 4);
  EXPECT_EQ(memory.read(), before);
  EXPECT_NO_THROW(memory.write(64, Bytes(4, 0x00)));

  const size_t beforePastTheEnd = bus.exchange.exchanges.size();
  EXPECT_THROW(memory.write(125, Bytes(4, 0x00)), RequestRefusedError);
  EXPECT_THROW(memory.write(129, Bytes()), RequestRefusedError);
  EXPECT_EQ(bus.exchange.exchanges.size(), beforePastTheEnd);
}

// A page in EPROM mode takes a write that only clears bits; one that would set a bit is
// refused after the page's bytes are read, with no scratchpad write.
TEST(MemoryWrite, AnEpromModePageOnlyClearsBits) {
  const RomCode rom = code("2D 01 02 03 04 05 06");
  BusProfile profile;
  profile.memory[rom] = Bytes(128, 0xF0);
  profile.epromPages[rom] = {1};
  OneDevice bus(rom, profile);
  DeviceMemory memory(bus.link, *FindMemoryLayout(0x2D));
  EXPECT_EQ(memory.protection(), (std::vector<PageProtection>{PageProtection::Open, PageProtection::EpromMode,
                                                              PageProtection::Open, PageProtection::Open}));
  memory.write(36, Bytes{0x30, 0x00});
  const Bytes written = memory.read();
  ASSERT_EQ(written.size(), 128u);
  EXPECT_EQ(written[36], 0x30);
  EXPECT_EQ(written[37], 0x00);

  const size_t exchanges = bus.exchange.exchanges.size();
  try {
    memory.write(30, Bytes{0x0F, 0x0F, 0x0F});  // page 0 takes any byte; page 1 holds F0 at 32
    ADD_FAILURE() << "a write setting a bit in EPROM mode was not refused";
  } catch (const RequestRefusedError& refused) {
    EXPECT_STREQ(refused.what(), "Page 1 is in EPROM mode, where bits can only be cleared, and the write would set "
                                 "some: nothing was written.");
  }
  // The verification pass, Read Memory for the protection bytes, then for the bytes,
  // each after its reset.
  EXPECT_EQ(bus.exchange.exchanges.size(), exchanges + 6);
  const Bytes refused = memory.read();
  ASSERT_EQ(refused.size(), 128u);
  EXPECT_EQ(refused[30], 0xF0);
}

// A DS2406 in the package without PIO B reports one channel: its channel B is an error
// for a get and refused for a set, before anything is switched.
TEST(Ds2406Switch, WithoutChannelBRefusesIt) {
  const RomCode rom = code("12 01 02 03 04 05 06");
  BusProfile profile;
  profile.oneChannel.insert(rom);
  OneDevice bus(rom, profile);
  const SwitchState state = Ds2406Switch(bus.link).read();
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(SwitchStateText(state), "A off (high)");
  EXPECT_EQ(SwitchProperties(state, {"PIO.A", "PIO.B"}),
            (std::vector<PropertyValue>{{"PIO.A", "0", {}}, {"PIO.B", {}, "this switch has no channel B"}}));

  EXPECT_THROW(SetSwitchProperties(bus.link, {{"PIO.A", "1"}, {"PIO.B", "1"}}), RequestRefusedError);
  EXPECT_EQ(OnMask(Ds2406Switch(bus.link).read()), 0x00) << "channel A was switched before B was refused";
  EXPECT_EQ(OnMask(SetSwitchProperties(bus.link, {{"PIO.A", "1"}})), 0x01);
  EXPECT_EQ(SwitchStateText(Ds2406Switch(bus.link).write(0x03)), "A on (low)");
}

TEST(MemoryWrite, ADroppedWriteIsNotTaken) {
  for (const char* text : {"2D 01 02 03 04 05 06", "23 01 02 03 04 05 06", "08 01 02 03 04 05 06", "14 01 02 03 04 05 06"}) {
    const RomCode rom = code(text);
    BusProfile profile;
    profile.dropsWrites.insert(rom);
    OneDevice bus(rom, profile);
    DeviceMemory memory(bus.link, *FindMemoryLayout(rom[0]));
    const Bytes before = memory.read();
    EXPECT_THROW(memory.write(0, Bytes(8, 0x42)), WriteNotTakenError) << text;
    EXPECT_EQ(memory.read(), before) << text;
  }
}

TEST(EpromMemory, IsReadWithItsCrcsAndNeverWritten) {
  for (const char* text : {"09 01 02 03 04 05 06", "0B 01 02 03 04 05 06", "91 01 02 03 04 05 06"}) {
    const RomCode rom = code(text);
    const MemoryLayout& layout = *FindMemoryLayout(rom[0]);
    BusProfile profile;
    profile.memory[rom] = pattern(layout.size, 0x10);
    OneDevice bus(rom, profile);
    DeviceMemory memory(bus.link, layout);
    EXPECT_EQ(memory.read(), pattern(layout.size, 0x10)) << text;
    const size_t exchanges = bus.exchange.exchanges.size();
    EXPECT_THROW(memory.write(0, Bytes(1, 0x00)), RequestRefusedError) << text;
    EXPECT_EQ(bus.exchange.exchanges.size(), exchanges);
  }
}

// Read Memory as the datasheets frame it, built here byte by byte: the DS2502 sends a
// CRC-8 of command and address before its data and a CRC-8 of the data after it; the
// DS2505 sends its data at once and one inverted CRC16 of command, address and data.
TEST(EpromMemory, FramesEachCrcAsItsDatasheetDoes) {
  const Bytes command{0xF0, 0x00, 0x00};
  for (const bool spoiled : {false, true}) {
    const Bytes ds2502Data = pattern(128, 0x21);
    Bytes ds2502{OneWireCrc8(command.data(), command.size())};
    ds2502.insert(ds2502.end(), ds2502Data.begin(), ds2502Data.end());
    ds2502.push_back(static_cast<uint8_t>(OneWireCrc8(ds2502Data.data(), ds2502Data.size()) ^ (spoiled ? 1 : 0)));
    const Bytes ds2505Data = pattern(2048, 0x43);
    Bytes covered = command;
    covered.insert(covered.end(), ds2505Data.begin(), ds2505Data.end());
    const Bytes ds2505 = withInvertedCrc16(covered, 3, spoiled);

    const std::vector<std::tuple<uint8_t, Bytes, Bytes>> devices{{0x09, ds2502, ds2502Data}, {0x0B, ds2505, ds2505Data}};
    for (const auto& [family, answer, data] : devices) {
      ScriptedAnswers line(answer);
      LinkOn on(line, code(family == 0x09 ? "09 01 02 03 04 05 06" : "0B 01 02 03 04 05 06"));
      DeviceMemory memory(on.link, *FindMemoryLayout(family));
      if (spoiled) EXPECT_THROW(memory.read(), DeviceAnswerError) << int(family);
      else EXPECT_EQ(memory.read(), data) << int(family);
    }
  }
}

TEST(Ds2423Counter, ReadsBothCounters) {
  const RomCode rom = code("1D 01 02 03 04 05 06");
  BusProfile profile;
  profile.counters[rom] = {1234, 4000000000u};
  OneDevice bus(rom, profile);
  const CounterReading reading = Ds2423Counter(bus.link).read();
  EXPECT_EQ(reading.a, 1234u);
  EXPECT_EQ(reading.b, 4000000000u);
  EXPECT_EQ(CounterReadingText({1234, 5}), "A 1234, B 5");
}

// The datasheet's temperature examples, and its voltage register in 10 mV steps.
TEST(Ds2438Monitor, DecodesTheDatasheetExamples) {
  const std::vector<std::pair<uint16_t, double>> temperatures{
      {0x7D00, 125}, {0x1910, 25.0625}, {0x0080, 0.5}, {0x0000, 0}, {0xFF80, -0.5}, {0xE6F0, -25.0625}, {0xC900, -55}};
  for (const auto& [raw, celsius] : temperatures) {
    const Ds2438Page page{0, static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8)};
    EXPECT_EQ(Ds2438Monitor::celsiusOf(page), celsius) << std::hex << raw;
  }
  EXPECT_DOUBLE_EQ(Ds2438Monitor::voltsOf({0, 0, 0, 0xF6, 0x01}), 5.02);
  EXPECT_DOUBLE_EQ(Ds2438Monitor::voltsOf({0, 0, 0, 0xFF, 0xFF}), 10.23);  // 10 bits only
}

TEST(Ds2438Monitor, ReadsTemperatureAndBothVoltages) {
  const RomCode rom = code("26 01 02 03 04 05 06");
  BusProfile profile;
  profile.celsius[rom] = 21.5;
  profile.voltages[rom] = {5.02, 2.37};
  OneDevice bus(rom, profile);
  const BatteryMonitorReading reading = Ds2438Monitor(bus.link).read();
  EXPECT_DOUBLE_EQ(reading.celsius, 21.5);
  EXPECT_DOUBLE_EQ(reading.vdd, 5.02);
  EXPECT_DOUBLE_EQ(reading.vad, 2.37);
  EXPECT_EQ(BatteryMonitorReadingText(reading), "21.50 \u00B0C, VDD 5.02 V, VAD 2.37 V");
  // VDD, as the AD bit holds it from power-on, then one copy of the A/D choice for VAD:
  // three conversions and the copy, each with its time idle.
  const auto copies = [&] {
    return std::count_if(bus.exchange.exchanges.begin(), bus.exchange.exchanges.end(), [&](const auto& e) {
      return e.bytes.starts_with(MatchRomSlots(rom) + SlotBytes(0x48));
    });
  };
  EXPECT_EQ(copies(), 1);
  EXPECT_EQ(bus.idled, microseconds(40'000));
  // The next reading starts with VAD, where the last left the AD bit: one copy again.
  EXPECT_DOUBLE_EQ(Ds2438Monitor(bus.link).read().vdd, 5.02);
  EXPECT_EQ(copies(), 2);
  // VDD alone with the AD bit on VDD: no copy.
  EXPECT_DOUBLE_EQ(Ds2438Monitor(bus.link).read({.vdd = true, .vad = false}).vdd, 5.02);
  EXPECT_EQ(copies(), 2);
  const BatteryMonitorReading vadAlone = Ds2438Monitor(bus.link).read({.vdd = false, .vad = true});
  EXPECT_DOUBLE_EQ(vadAlone.vad, 2.37);
  EXPECT_EQ(vadAlone.vdd, 0);
  EXPECT_EQ(copies(), 3);

  BusProfile dropping = profile;
  dropping.dropsWrites.insert(rom);
  OneDevice stubborn(rom, dropping);
  EXPECT_THROW(Ds2438Monitor(stubborn.link).read(), WriteNotTakenError);
}

// The A/D converts the input page 0's scratchpad selects: a Write Scratchpad alone (as
// the 1-Wire file system selects VAD) takes effect, and a Recall Memory brings back the
// stored choice.
TEST(Ds2438Model, TheScratchpadsAdBitSelectsTheInput) {
  const RomCode rom = code("26 01 02 03 04 05 06");
  BusProfile profile;
  profile.voltages[rom] = {5.02, 2.37};
  OneDevice bus(rom, profile);
  Ds2438Monitor monitor(bus.link);
  const auto convert = [&] {
    bus.link.begin({0xB4});
    bus.link.idle(microseconds(10'000));
    return Ds2438Monitor::voltsOf(monitor.readPage(0));
  };
  bus.link.begin({0x4E, 0x00, 0x07});  // AD 0: VAD, not copied
  EXPECT_DOUBLE_EQ(convert(), 2.37);
  EXPECT_DOUBLE_EQ(convert(), 5.02) << "the recall brought back the power-on VDD";
}

// The HIH-4000's datasheet: 50 %RH gives 0.0062 * 50 + 0.16 = 0.47 of the supply at 25 °C.
TEST(Hih4000Humidity, FollowsItsDatasheet) {
  EXPECT_NEAR(Hih4000Humidity({25, 5.0, 2.35}), 50 / (1.0546 - 0.00216 * 25), 1e-9);
  EXPECT_NEAR(Hih4000Humidity({0, 5.0, 2.35}), 50 / 1.0546, 1e-9);
  EXPECT_THROW(Hih4000Humidity({25, 0, 2.35}), DeviceAnswerError);
}

// The bus-wide Read gives every family with a value its Reading text and its values.
TEST(BusRead, GivesEachFamilyItsReading) {
  const RomCode thermometer = code("28 EE 94 F7 27 16 01");
  const RomCode ds2413 = code("3A 01 02 03 04 05 06");
  const RomCode ds2408 = code("29 01 02 03 04 05 06");
  const RomCode counter = code("1D 01 02 03 04 05 06");
  const RomCode monitor = code("26 01 02 03 04 05 06");
  const RomCode eeprom = code("2D 01 02 03 04 05 06");
  BusProfile profile;
  profile.celsius = {{thermometer, 23.0625}, {monitor, 21.5}};
  profile.inputs = {{ds2413, 0xFD}, {ds2408, 0xF0}};
  profile.counters[counter] = {1234, 5};
  profile.voltages[monitor] = {5.02, 2.37};
  SimulatedBusExchange bus({thermometer, ds2413, ds2408, counter, monitor, eeprom}, profile);
  PassiveAdapter master(bus);
  const auto idle = [&](microseconds time) {
    bus.idleFor(static_cast<double>(time.count()));
    return true;
  };
  const BusReading reading =
      ThermometerReader(master, idle).readAll({thermometer, ds2413, ds2408, counter, monitor, eeprom});
  ASSERT_EQ(reading.outcome, BusReadOutcome::Read);
  std::vector<std::string> texts;
  for (const DeviceReading& device : reading.readings) texts.push_back(DeviceReadingText(device));
  // The readings are indexed below: a wrong count ends the test here.
  ASSERT_EQ(texts, (std::vector<std::string>{"23.0625 \u00B0C", "A off (high), B off (low)", "PIO 00, sensed F0",
                                             "A 1234, B 5", "21.50 \u00B0C, VDD 5.02 V, VAD 2.37 V"}));
  const std::vector<PropertyValue> values = ReadingProperties(reading.readings[4]);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], (PropertyValue{"temperature", "21.5", {}}));
  EXPECT_EQ(values[2], (PropertyValue{"VAD", "2.37", {}}));
  EXPECT_EQ(ReadingProperties(reading.readings[3]),
            (std::vector<PropertyValue>{{"counter.A", "1234", {}}, {"counter.B", "5", {}}}));
}

TEST(DeviceLink, AnAbsentDeviceIsNoValue) {
  SimulatedBusExchange empty;
  LinkOn on(empty, code("3A 01 02 03 04 05 06"));
  try {
    Ds2413Switch(on.link).read();
    FAIL() << "a value from nobody";
  } catch (const DeviceStepFailed& failed) {
    EXPECT_EQ(failed.outcome, DeviceOutcome::NotOnBus);
  }
}

}  // namespace

namespace {

// Another device answers every reset: without the verification pass an absent device's
// all-1 answers would read as FF bytes (memories) or fail a check (the others).
TEST(AbsentDevices, AreNotOnTheBusWhateverTheirFamily) {
  const RomCode present = code("28 EE 94 F7 27 16 01");
  for (const char* text : {"2D 01 02 03 04 05 06", "23 01 02 03 04 05 06", "14 01 02 03 04 05 06",
                           "08 01 02 03 04 05 06", "0B 01 02 03 04 05 06", "3A 01 02 03 04 05 06",
                           "12 01 02 03 04 05 06", "29 01 02 03 04 05 06", "1D 01 02 03 04 05 06",
                           "26 01 02 03 04 05 06", "20 01 02 03 04 05 06"}) {
    const RomCode absent = code(text);
    SimulatedBusExchange bus({present});
    PassiveAdapter master(bus);
    DeviceProperties properties(master, [](microseconds) { return true; });
    const std::string first = FamilyPropertiesOf(absent[0]).front().name;
    EXPECT_EQ(properties.get(absent, {first}).outcome, DeviceOutcome::NotOnBus) << text << " " << first;
  }
  // A write never reaches the scratchpad of a memory that is not there.
  SimulatedBusExchange bus({present});
  LinkOn on(bus, code("2D 01 02 03 04 05 06"));
  try {
    DeviceMemory(on.link, *FindMemoryLayout(0x2D)).write(0, Bytes(8, 0x11));
    ADD_FAILURE() << "a write to nobody";
  } catch (const DeviceStepFailed& failed) {
    EXPECT_EQ(failed.outcome, DeviceOutcome::NotOnBus);
  }
  EXPECT_EQ(bus.exchanges.size(), 2u) << "only the reset and the verification pass";
}

// A link that counts the verification passes asked for, and says whether the device is there.
struct CountingLink {
  void confirmOnBus() {
    ++confirmations;
    if (!present) throw DeviceStepFailed{DeviceOutcome::NotOnBus};
  }
  bool present = true;
  int confirmations = 0;
};

TEST(ReadTwice, RetriesABrokenAnswerOnceOnlyWhenTheDeviceIsThere) {
  const auto failing = [](int failures) {
    return [failures, calls = 0]() mutable {
      if (++calls <= failures) throw DeviceAnswerError("broken");
      return calls;
    };
  };
  CountingLink link;
  EXPECT_EQ(ReadTwice(link, failing(0)), 1);
  EXPECT_EQ(link.confirmations, 0) << "a sound answer costs nothing more";
  EXPECT_EQ(ReadTwice(link, failing(1)), 2);
  EXPECT_EQ(link.confirmations, 1);
  EXPECT_THROW(ReadTwice(link, failing(2)), DeviceAnswerError);
  EXPECT_EQ(ReadTwice(failing(1)), 2);
  EXPECT_THROW(ReadTwice(failing(2)), DeviceAnswerError);
  CountingLink gone{false};
  try {
    ReadTwice(gone, failing(1));
    ADD_FAILURE() << "an absent device's broken answer read again";
  } catch (const DeviceStepFailed& failed) {
    EXPECT_EQ(failed.outcome, DeviceOutcome::NotOnBus);
  }
}

// The DS2431's Read Scratchpad answer is checked before anything is copied: the target
// address, the E/S byte (ending offset, AA and PF clear) and the data, each wrong once and
// then again on the row's second try.
TEST(ScratchpadMemory, ChecksTheScratchpadBeforeItCopies) {
  const RomCode rom = code("2D 01 02 03 04 05 06");
  const Bytes row(8, 0x11);
  Bytes command{0x0F, 0x08, 0x00};
  command.insert(command.end(), row.begin(), row.end());
  const auto scratchpad = [&](uint8_t ta1, uint8_t es, uint8_t firstByte) {
    Bytes covered{0xAA, ta1, 0x00, es, firstByte};
    covered.insert(covered.end(), row.begin() + 1, row.end());
    return withInvertedCrc16(covered, 1, false);
  };
  const struct {
    const char* what;
    Bytes scratchpad;
  } cases[] = {
      {"another address", scratchpad(0x10, 0x07, 0x11)},
      {"PF set", scratchpad(0x08, 0x27, 0x11)},
      {"AA set", scratchpad(0x08, 0x87, 0x11)},
      {"another ending offset", scratchpad(0x08, 0x06, 0x11)},
      {"other data", scratchpad(0x08, 0x07, 0x12)},
  };
  for (const auto& c : cases) {
    Bytes answer(4, 0x00);  // the protection bytes: open pages
    for (int attempt = 0; attempt < 2; ++attempt) {
      const Bytes crc = withInvertedCrc16(command, command.size(), false);
      answer.insert(answer.end(), crc.begin(), crc.end());
      answer.insert(answer.end(), c.scratchpad.begin(), c.scratchpad.end());
    }
    ScriptedAnswers line(answer);
    LinkOn on(line, rom);
    EXPECT_THROW(DeviceMemory(on.link, *FindMemoryLayout(0x2D)).write(8, row), DeviceAnswerError) << c.what;
    const std::string copy = MatchRomSlots(rom) + SlotBytes(0x55);
    EXPECT_TRUE(std::none_of(line.sent.begin(), line.sent.end(), [&](const std::string& s) { return s.starts_with(copy); }))
        << c.what << ": copied";
  }
}

// A scratchpad whose CRC-8 is wrong is read once more; wrong twice, it is no value.
TEST(ThermometerScratchpad, IsReadOnceMoreAfterAWrongCrc) {
  const Bytes sound{0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x1C};  // 85 °C, its CRC 1C
  Bytes spoiled = sound;
  spoiled[8] ^= 0x01;
  Bytes once = spoiled;
  once.insert(once.end(), sound.begin(), sound.end());
  ScriptedAnswers glitch(once);
  LinkOn first(glitch, code("28 EE 94 F7 27 16 01"));
  const Scratchpad read = ThermometerDevice(first.device).readScratchpad();
  EXPECT_TRUE(std::equal(read.begin(), read.end(), sound.begin()));

  Bytes twice = spoiled;
  twice.insert(twice.end(), spoiled.begin(), spoiled.end());
  ScriptedAnswers broken(twice);
  LinkOn second(broken, code("28 EE 94 F7 27 16 01"));
  try {
    ThermometerDevice(second.device).readScratchpad();
    ADD_FAILURE() << "a scratchpad wrong twice was taken";
  } catch (const DeviceStepFailed& failed) {
    EXPECT_EQ(failed.outcome, DeviceOutcome::CrcWrong);
  }
}

}  // namespace

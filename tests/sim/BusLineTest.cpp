#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "BusLine.h"

namespace {

const UartFrame k9600{9600, 8, UartParity::None, 1};
const UartFrame k115200{115200, 8, UartParity::None, 1};

const RomCode kSendsZeroFirst{0x28, 0xEE, 0x94, 0xF7, 0x27, 0x16, 0x01, 0x8D};  // family bit 0 is 0
const RomCode kSendsOneFirst{0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x5C};  // family bit 0 is 1

void writeCommand(BusLine& bus, uint8_t command) {
  for (int bit = 0; bit < 8; ++bit) bus.exchange((command >> bit) & 1 ? 0xFF : 0x00, k115200);
}

// How far the devices are before the byte under test.
enum class Before { PowerUp, Reset, ReadRom };

struct LineCase {
  const char* name;
  std::vector<RomCode> devices;
  Before before;
  UartFrame frame;
  uint8_t sent;
  uint8_t echo;
};

class BusLineEcho : public testing::TestWithParam<LineCase> {};

TEST_P(BusLineEcho, GivesTheWiredAndOfUartAndDevices) {
  const LineCase& c = GetParam();
  BusLine bus(c.devices);
  if (c.before != Before::PowerUp) bus.exchange(0xF0, k9600);
  if (c.before == Before::ReadRom) writeCommand(bus, 0x33);
  EXPECT_EQ(bus.exchange(c.sent, c.frame), c.echo);
}

// Echo worked out from the line: bit time 1e6/rate, presence from 30 to 150 us after a
// low run of 480 us or more, a device's 0 held for 35 us, every data bit sampled mid-cell.
const LineCase kLineCases[] = {
    {"ResetWithOneDevice", {kSendsOneFirst}, Before::PowerUp, k9600, 0xF0, 0xE0},
    {"ResetWithTwoDevices", {kSendsOneFirst, kSendsZeroFirst}, Before::PowerUp, k9600, 0xF0, 0xE0},
    {"ResetWithoutDevice", {}, Before::PowerUp, k9600, 0xF0, 0xF0},
    {"LongerResetMovesPresence", {kSendsOneFirst}, Before::PowerUp, k9600, 0xE0, 0xC0},
    {"PresenceOnLastBit", {kSendsOneFirst}, Before::PowerUp, k9600, 0x80, 0x00},
    {"LowRunOf417usIsNoReset", {kSendsOneFirst}, Before::PowerUp, k9600, 0xF8, 0xF8},
    {"ResetAt4800", {kSendsOneFirst}, Before::PowerUp, {4800, 8, UartParity::None, 1}, 0xF0, 0xE0},
    {"F0At14400IsASlot", {kSendsOneFirst}, Before::Reset, {14400, 8, UartParity::None, 1}, 0xF0, 0xF0},
    {"F0At115200IsASlot", {kSendsOneFirst}, Before::Reset, k115200, 0xF0, 0xF0},
    {"WriteOneSlot", {kSendsOneFirst}, Before::Reset, k115200, 0xFF, 0xFF},
    {"WriteZeroSlot", {kSendsOneFirst}, Before::Reset, k115200, 0x00, 0x00},
    {"ReadSlotDeviceSendsZero", {kSendsZeroFirst}, Before::ReadRom, k115200, 0xFE, 0xF8},
    {"ReadSlotDeviceSendsOne", {kSendsOneFirst}, Before::ReadRom, k115200, 0xFE, 0xFE},
    {"ReadSlotWithoutDevice", {}, Before::ReadRom, k115200, 0xFE, 0xFE},
    {"ReadSlotAt57600HidesTheZero", {kSendsZeroFirst}, Before::ReadRom, {57600, 8, UartParity::None, 1}, 0xFE, 0xFE},
    {"FFAt57600ShowsTheZero", {kSendsZeroFirst}, Before::ReadRom, {57600, 8, UartParity::None, 1}, 0xFF, 0xFE},
    {"ReadSlotAt14400HidesTheZero", {kSendsZeroFirst}, Before::ReadRom, {14400, 8, UartParity::None, 1}, 0xFE, 0xFE},
    {"ReadSlotAt256000ClearsAllBits", {kSendsZeroFirst}, Before::ReadRom, {256000, 8, UartParity::None, 1}, 0xFE, 0x00},
    {"SevenBitsEvenParityNotEchoed", {kSendsOneFirst}, Before::PowerUp, {9600, 7, UartParity::Even, 1}, 0xF0, 0x60},
    {"FiveDataBits", {kSendsOneFirst}, Before::PowerUp, {9600, 5, UartParity::None, 1}, 0xF0, 0x00},
};

INSTANTIATE_TEST_SUITE_P(Table, BusLineEcho, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// A read slot at 115200 bit/s: start bit and data bit 0 driven low, data bits sampled
// 13.0, 21.7, 30.4, 39.1, 47.7, 56.4, 65.1 and 73.8 us after the falling edge. A device's 0
// clears every bit sampled before its release.
TEST(BusLine, ReadSlotEchoShowsHowLongTheDeviceHeldItsZero) {
  const struct {
    double holdUs;
    uint8_t echo;
  } cases[] = {{16, 0xFE}, {21, 0xFE}, {23, 0xFC}, {31, 0xF8}, {45, 0xF0}, {60, 0xC0}};
  for (const auto& c : cases) {
    BusProfile profile;
    profile.timing.zeroHoldUs = c.holdUs;
    BusLine bus({kSendsZeroFirst}, profile);
    bus.exchange(0xF0, k9600);
    writeCommand(bus, 0x33);
    EXPECT_EQ(bus.exchange(0xFE, k115200), c.echo) << c.holdUs << " us";
  }
}

// Wired AND: the longest hold shows; a device's own hold wins over the bus default.
TEST(BusLine, EachDeviceHoldsForItsOwnTime) {
  const RomCode alsoZeroFirst = *parseRomCode("28 00 00 00 00 00 01");
  BusProfile profile;
  profile.timing.zeroHoldUs = 16;
  profile.zeroHoldUs[alsoZeroFirst] = 45;
  BusLine bus({kSendsZeroFirst, alsoZeroFirst}, profile);
  bus.exchange(0xF0, k9600);
  writeCommand(bus, 0x33);
  EXPECT_EQ(bus.exchange(0xFE, k115200), 0xF0);
}

// A reset at 9600 bit/s: 0xF0 drives the line low for 520.8 us; data bits 4-7 are
// sampled 52.1, 156.3, 260.4 and 364.6 us after that, bits 0-3 are the reset pulse.
TEST(BusLine, ResetEchoShowsWhereThePresencePulseWas) {
  const RomCode other = *parseRomCode("28 00 00 00 00 00 01");
  const struct {
    const char* name;
    std::map<RomCode, PresencePulse> pulses;
    uint8_t echo;
  } cases[] = {
      {"15:60", {{kSendsOneFirst, {15, 60}}}, 0xE0},
      {"30:120", {{kSendsOneFirst, {30, 120}}}, 0xE0},
      {"60:240 low at 156 and 260 only", {{kSendsOneFirst, {60, 240}}}, 0x90},
      {"55:60 between the sample points", {{kSendsOneFirst, {55, 60}}}, 0xF0},
      {"15:60 beside 60:240", {{kSendsOneFirst, {15, 60}}, {other, {60, 240}}}, 0x80},
  };
  for (const auto& c : cases) {
    BusProfile profile;
    profile.presence = c.pulses;
    std::vector<RomCode> devices;
    for (const auto& [code, pulse] : c.pulses) devices.push_back(code);
    BusLine bus(devices, profile);
    EXPECT_EQ(bus.exchange(0xF0, k9600), c.echo) << c.name;
  }
}

TEST(BusLine, OnlyALongLowRunResetsTheDevices) {
  BusLine bus({kSendsOneFirst});
  EXPECT_FALSE(bus.devices()[0].listening()) << "a powered-up device waits for a reset";
  bus.exchange(0xF0, k115200);
  EXPECT_FALSE(bus.devices()[0].listening());
  bus.exchange(0xF0, k9600);
  EXPECT_TRUE(bus.devices()[0].listening());
}

TEST(BusLine, PresenceCarriesIntoTheNextByteOfTheSameChunk) {
  // At 18000 bit/s 0x00 is low for 500 us; the presence (530..650 us) outlasts the byte
  // (556 us) and holds data bit 0 of the byte that follows (middle at 639 us).
  const UartFrame frame{18000, 8, UartParity::None, 1};
  const std::vector<uint8_t> sent{0x00, 0xFF};

  BusLine together({kSendsOneFirst});
  EXPECT_EQ(together.exchange(sent, frame), (std::vector<uint8_t>{0x00, 0xFE}));

  BusLine apart({kSendsOneFirst});
  apart.exchange(0x00, frame);
  EXPECT_EQ(apart.exchange(0xFF, frame), 0xFF) << "the line is idle between chunks";
}

TEST(BusLine, EchoOfAChunkMatchesByteByByteForSlotBytes) {
  // 115200 slots all end inside their own byte, so chunking must not matter.
  std::vector<uint8_t> slots{0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
  slots.insert(slots.end(), 64, 0xFE);

  BusLine chunked({kSendsZeroFirst});
  chunked.exchange(0xF0, k9600);
  const std::vector<uint8_t> echo = chunked.exchange(slots, k115200);

  BusLine single({kSendsZeroFirst});
  single.exchange(0xF0, k9600);
  ASSERT_EQ(echo.size(), slots.size());
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(echo[i], single.exchange(slots[i], k115200)) << i;
}

TEST(BusLine, TwoStopBitsSpaceTheFrames) {
  // 0x00 at 18000 with two stop bits: the next byte's bit 0 sits at 695 us, after the presence.
  const UartFrame frame{18000, 8, UartParity::None, 2};
  BusLine bus({kSendsOneFirst});
  EXPECT_EQ(bus.exchange(std::vector<uint8_t>{0x00, 0xFF}, frame), (std::vector<uint8_t>{0x00, 0xFF}));
}

}  // namespace

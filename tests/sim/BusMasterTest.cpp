// Drives the bus model the way the tool does.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BusLine.h"
#include "RomCode.h"
#include "SlotMaster.h"

namespace {

const RomCode kDs2401 = *parseRomCode("02 1C B8 01 00 00 00");
const RomCode kDs18b20 = *parseRomCode("28 EE 94 F7 27 16 01");
const RomCode kDs1990 = *parseRomCode("01 AA BB CC DD EE FF");

TEST(BusMaster, PublishedCodesCarryTheirCrc) {
  EXPECT_EQ(kDs2401[7], 0xA2);
  EXPECT_EQ(kDs18b20[7], 0x8D);
}

TEST(BusMaster, ReadRomDecodesTheOnlyDevice) {
  for (const RomCode& code : {kDs2401, kDs18b20, kDs1990}) {
    BusLine bus({code});
    SlotMaster master(bus);
    ASSERT_TRUE(master.reset());
    EXPECT_EQ(master.readRom(), code) << formatRomCode(code);
    EXPECT_TRUE(bus.devices()[0].selected());
  }
}

TEST(BusMaster, ReadRomWithTwoDevicesGivesTheAndOfTheirCodes) {
  BusLine bus({kDs2401, kDs18b20});
  SlotMaster master(bus);
  ASSERT_TRUE(master.reset());
  RomCode expected{};
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = kDs2401[i] & kDs18b20[i];
  EXPECT_EQ(master.readRom(), expected);
}

TEST(BusMaster, WithoutDevicesThereIsNoPresenceAndReadsAreOnes) {
  BusLine bus;
  SlotMaster master(bus);
  EXPECT_FALSE(master.reset());
  RomCode ones;
  ones.fill(0xFF);
  EXPECT_EQ(master.readRom(), ones);
}

TEST(BusMaster, MatchRomSelectsOnlyTheAddressedDevice) {
  BusLine bus({kDs2401, kDs18b20, kDs1990});
  SlotMaster master(bus);
  ASSERT_TRUE(master.reset());
  master.matchRom(kDs18b20);
  EXPECT_FALSE(bus.devices()[0].selected());
  EXPECT_TRUE(bus.devices()[1].selected());
  EXPECT_FALSE(bus.devices()[2].selected());
}

TEST(BusMaster, SkipRomSelectsEveryDevice) {
  BusLine bus({kDs2401, kDs18b20});
  SlotMaster master(bus);
  ASSERT_TRUE(master.reset());
  master.writeByte(0xCC);
  EXPECT_TRUE(bus.devices()[0].selected());
  EXPECT_TRUE(bus.devices()[1].selected());
}

// A ROM-only device: a thermometer would wait for a function command after skip ROM.
TEST(BusMaster, AfterACompletedOrUnknownCommandDevicesIgnoreSlotsUntilReset) {
  for (const uint8_t first : {uint8_t{0x33}, uint8_t{0xCC}, uint8_t{0x44}}) {
    BusLine bus({kDs2401});
    SlotMaster master(bus);
    ASSERT_TRUE(master.reset());
    if (first == 0x33) master.readRom();
    else master.writeByte(first);
    // A second read ROM without reset finds nobody sending.
    EXPECT_FALSE(bus.devices()[0].listening()) << int(first);
    EXPECT_EQ(master.readRom(), (RomCode{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) << int(first);
    ASSERT_TRUE(master.reset());
    EXPECT_EQ(master.readRom(), kDs2401) << int(first);
  }
}

TEST(BusMaster, SearchFindsEveryDeviceWithAValidCrc) {
  const std::vector<std::vector<RomCode>> buses{
      {kDs18b20},
      {kDs2401, kDs18b20},
      {kDs2401, kDs18b20, kDs1990},
      {*parseRomCode("28 00 00 00 00 00 01"), *parseRomCode("28 00 00 00 00 00 02"),
       *parseRomCode("28 01 00 00 00 00 01"), *parseRomCode("10 00 00 00 00 00 01")},
  };
  for (const auto& codes : buses) {
    BusLine bus(codes);
    SlotMaster master(bus);
    std::vector<RomCode> found = master.search();
    for (const RomCode& code : found) EXPECT_TRUE(romCodeCrcIsValid(code)) << formatRomCode(code);
    std::vector<RomCode> expected = codes;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
}

TEST(BusMaster, SearchOnAnEmptyBusFindsNothing) {
  BusLine bus;
  SlotMaster master(bus);
  EXPECT_TRUE(master.search().empty());
}

}  // namespace

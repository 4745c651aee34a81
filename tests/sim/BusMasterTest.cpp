// Drives the bus model the way the tool does: a reset byte at 9600 bit/s, then one
// byte per slot at 115200 (0xFF write 1, 0x00 write 0, 0xFE read, bit 1 of the echo).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BusLine.h"
#include "RomCode.h"

namespace {

class SlotMaster {
 public:
  explicit SlotMaster(BusLine& bus) : bus_(bus) {}

  bool reset() { return bus_.exchange(0xF0, kResetFrame) != 0xF0; }
  void writeBit(bool bit) { bus_.exchange(bit ? 0xFF : 0x00, kSlotFrame); }
  bool readBit() { return bus_.exchange(0xFE, kSlotFrame) & 0x02; }

  void writeByte(uint8_t value) {
    for (int bit = 0; bit < 8; ++bit) writeBit((value >> bit) & 1);
  }
  uint8_t readByte() {
    uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (readBit()) value |= static_cast<uint8_t>(1u << bit);
    return value;
  }

  RomCode readRom() {
    writeByte(0x33);
    RomCode code{};
    for (uint8_t& byte : code) byte = readByte();
    return code;
  }

  void matchRom(const RomCode& code) {
    writeByte(0x55);
    for (const uint8_t byte : code) writeByte(byte);
  }

  // The standard search-ROM walk: at each discrepancy take 1 on the first pass, then
  // walk back through the last 0 taken.
  std::vector<RomCode> search() {
    std::vector<RomCode> found;
    RomCode rom{};
    int lastDiscrepancy = 0;
    do {
      if (!reset()) break;
      writeByte(0xF0);
      int lastZero = 0;
      for (int bitNumber = 1; bitNumber <= 64; ++bitNumber) {
        const bool idBit = readBit();
        const bool complement = readBit();
        if (idBit && complement) return found;  // nobody answered
        bool direction = idBit;
        if (idBit == complement) {
          direction = bitNumber < lastDiscrepancy ? romBit(rom, bitNumber - 1) : bitNumber == lastDiscrepancy;
          if (!direction) lastZero = bitNumber;
        }
        setRomBit(rom, bitNumber - 1, direction);
        writeBit(direction);
      }
      found.push_back(rom);
      lastDiscrepancy = lastZero;
    } while (lastDiscrepancy != 0);
    return found;
  }

 private:
  static bool romBit(const RomCode& rom, int index) { return (rom[index / 8] >> (index % 8)) & 1; }
  static void setRomBit(RomCode& rom, int index, bool value) {
    const auto mask = static_cast<uint8_t>(1u << (index % 8));
    rom[index / 8] = value ? rom[index / 8] | mask : rom[index / 8] & ~mask;
  }

  static constexpr UartFrame kResetFrame{9600, 8, UartParity::None, 1};
  static constexpr UartFrame kSlotFrame{115200, 8, UartParity::None, 1};
  BusLine& bus_;
};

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

// Thermometers on the bus model, driven slot by slot; the line's clock moves only when
// the test lets the bus idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BusLine.h"
#include "OneWireCrc.h"
#include "SlotMaster.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kMs = 1000;  // us

const RomCode kDs18b20 = *parseRomCode("28 EE 94 F7 27 16 01");
const RomCode kDs18s20 = *parseRomCode("10 00 00 00 00 00 08");
const RomCode kDs1990 = *parseRomCode("01 AA BB CC DD EE FF");

Bytes readScratchpad(SlotMaster& master, const RomCode& code) {
  if (!master.select(&code, 0xBE)) return {};
  return master.readBytes(9);
}

std::string hex(const Bytes& bytes) {
  std::string text;
  for (const uint8_t byte : bytes) {
    static const char digits[] = "0123456789ABCDEF";
    if (!text.empty()) text += ' ';
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

struct ReadCase {
  const char* code;
  double celsius;  // set for the device; NAN: not set, the default applies
  int resolutionBits;  // 0: not set
  const char* scratchpad;  // bytes 0-7; byte 8 must be their CRC
};

// Every thermometer converted by one skip ROM and one wait, then read one by one.
TEST(Thermometer, OneConversionForAllThenEachReadsItsOwnScratchpad) {
  const ReadCase cases[] = {
      {"28 EE 94 F7 27 16 01", 23.0625, 12, "71 01 4B 46 7F FF 0C 10"},
      {"28 00 00 00 00 00 01", 23.0625, 9, "70 01 4B 46 1F FF 0C 10"},
      {"22 00 00 00 00 00 02", -10.125, 10, "5C FF 4B 46 3F FF 0C 10"},
      {"3B 00 00 00 00 00 03", 25.0625, 11, "90 01 4B 46 5F FF 0C 10"},
      {"42 00 00 00 00 00 04", -55, 0, "90 FC 4B 46 7F FF 0C 10"},
      {"28 00 00 00 00 00 05", 125, 12, "D0 07 4B 46 7F FF 0C 10"},
      {"28 00 00 00 00 00 06", 0.5, 12, "08 00 4B 46 7F FF 0C 10"},
      {"28 00 00 00 00 00 07", -0.5, 12, "F8 FF 4B 46 7F FF 0C 10"},
      {"28 00 00 00 00 00 0D", 23.03, 12, "70 01 4B 46 7F FF 0C 10"},  // taken to 1/16
      {"28 00 00 00 00 00 0C", NAN, 0, "90 01 4B 46 7F FF 0C 10"},  // 25 by default
      // Family 10: halves of a degree, COUNT_REMAIN in byte 6; the resolution is fixed.
      {"10 00 00 00 00 00 08", 25, 0, "32 00 4B 46 FF FF 0C 10"},
      {"10 00 00 00 00 00 09", -10.125, 0, "EC FF 4B 46 FF FF 0E 10"},
      {"10 00 00 00 00 00 0A", 23.0625, 9, "2E 00 4B 46 FF FF 0B 10"},
      {"10 00 00 00 00 00 0B", -0.5, 0, "FF FF 4B 46 FF FF 04 10"},
  };
  BusProfile profile;
  std::vector<RomCode> codes{kDs1990};  // no thermometer; must not disturb the others
  for (const ReadCase& c : cases) {
    const RomCode code = *parseRomCode(c.code);
    codes.push_back(code);
    if (!std::isnan(c.celsius)) profile.celsius[code] = c.celsius;
    if (c.resolutionBits) profile.resolutionBits[code] = c.resolutionBits;
  }
  BusLine bus(codes, profile);
  SlotMaster master(bus);
  ASSERT_TRUE(master.select(nullptr, 0x44));
  bus.idleFor(750 * kMs);
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.code);
    const Bytes scratchpad = readScratchpad(master, *parseRomCode(c.code));
    ASSERT_EQ(scratchpad.size(), 9u);
    EXPECT_EQ(hex(Bytes(scratchpad.begin(), scratchpad.begin() + 8)), c.scratchpad);
    EXPECT_EQ(oneWireCrc8(scratchpad.data(), 9), 0) << hex(scratchpad);
  }
}

// The scratchpads a fresh device gives, as published for these parts.
TEST(Thermometer, ReadsThePowerOnValueUntilAConversionCompletes) {
  BusProfile profile;
  profile.celsius[kDs18b20] = 20;
  BusLine bus({kDs18b20, kDs18s20}, profile);
  SlotMaster master(bus);
  EXPECT_EQ(hex(readScratchpad(master, kDs18b20)), "50 05 4B 46 7F FF 0C 10 1C");
  EXPECT_EQ(hex(readScratchpad(master, kDs18s20)), "AA 00 4B 46 FF FF 0C 10 87");

  ASSERT_TRUE(master.select(nullptr, 0x44));
  bus.idleFor(700 * kMs);
  EXPECT_EQ(hex(readScratchpad(master, kDs18b20)), "50 05 4B 46 7F FF 0C 10 1C") << "still converting";
  bus.idleFor(50 * kMs);
  EXPECT_EQ(hex(readScratchpad(master, kDs18b20)).substr(0, 5), "40 01");
}

TEST(Thermometer, ReadSlotsAfterConvertTellBusyUntilTheResolutionsTimeHasPassed) {
  const struct {
    RomCode code;
    int resolutionBits;
    double conversionMs;
  } cases[] = {
      {kDs18b20, 9, 93.75}, {kDs18b20, 10, 187.5}, {kDs18b20, 11, 375}, {kDs18b20, 12, 750},
      {kDs18s20, 9, 750},  // family 10 ignores the setting
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(Bytes(c.code.begin(), c.code.end())) + " at " + std::to_string(c.resolutionBits) + " bits");
    BusProfile profile;
    profile.resolutionBits[c.code] = c.resolutionBits;
    BusLine bus({c.code}, profile);
    SlotMaster master(bus);
    ASSERT_TRUE(master.select(nullptr, 0x44));
    EXPECT_FALSE(master.readBit());
    bus.idleFor(c.conversionMs * kMs - 100);
    EXPECT_FALSE(master.readBit());
    bus.idleFor(100);
    EXPECT_TRUE(master.readBit());
    EXPECT_TRUE(master.readBit()) << "stays done";
  }
}

// A conversion time set for the device: busy until then, and its scratchpad keeps the
// value of the conversion before, so that a master reading too early is caught.
TEST(Thermometer, KeepsTheValueBeforeUntilItsOwnConversionTimeHasPassed) {
  BusProfile profile;
  profile.celsius[kDs18b20] = 20;
  profile.conversionMs[kDs18b20] = 600;
  BusLine bus({kDs18b20}, profile);
  SlotMaster master(bus);
  ASSERT_TRUE(master.select(nullptr, 0x44));
  bus.idleFor(600 * kMs);
  EXPECT_EQ(hex(readScratchpad(master, kDs18b20)).substr(0, 5), "40 01");

  profile.celsius[kDs18b20] = 30;
  bus.setProfile(profile);
  ASSERT_TRUE(master.select(nullptr, 0x44));
  bus.idleFor(599 * kMs);
  EXPECT_FALSE(master.readBit()) << "busy";
  EXPECT_EQ(hex(readScratchpad(master, kDs18b20)).substr(0, 5), "40 01") << "the value before";
  bus.idleFor(1 * kMs);
  EXPECT_EQ(hex(readScratchpad(master, kDs18b20)).substr(0, 5), "E0 01");
}

// A parasite-powered device lives on the idle line during its conversion: any slot or
// reset before its end, or a pull-up too weak, restarts it.
TEST(Thermometer, ParasitePoweredConversionSurvivesOnlyAnIdleLine) {
  enum class Disturb { None, Reset, ReadSlot };
  const struct {
    const char* name;
    bool parasite;
    bool weakPullup;
    Disturb disturb;
    const char* temperature;  // bytes 0-1 read afterwards
  } cases[] = {
      {"parasite, idle", true, false, Disturb::None, "71 01"},
      {"parasite, reset during", true, false, Disturb::Reset, "50 05"},
      {"parasite, slot during", true, false, Disturb::ReadSlot, "50 05"},
      {"parasite, weak pull-up", true, true, Disturb::None, "50 05"},
      {"external, reset during", false, false, Disturb::Reset, "71 01"},
      {"external, weak pull-up", false, true, Disturb::ReadSlot, "71 01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BusProfile profile;
    profile.celsius[kDs18b20] = 23.0625;
    if (c.parasite) profile.parasite.insert(kDs18b20);
    profile.weakPullup = c.weakPullup;
    BusLine bus({kDs18b20}, profile);
    SlotMaster master(bus);
    ASSERT_TRUE(master.select(nullptr, 0x44));
    bus.idleFor(700 * kMs);
    if (c.disturb == Disturb::Reset) {
      EXPECT_TRUE(master.reset()) << "a restarted device still answers";
    }
    if (c.disturb == Disturb::ReadSlot) master.readBit();
    bus.idleFor(750 * kMs);
    EXPECT_EQ(hex(readScratchpad(master, kDs18b20)).substr(0, 5), c.temperature);
  }
}

TEST(Thermometer, ReadPowerSupplyPullsLowOnlyForAParasitePoweredDevice) {
  const struct {
    RomCode code;
    bool parasite;
    bool bit;
  } cases[] = {{kDs18b20, true, false}, {kDs18b20, false, true}, {kDs18s20, true, false}, {kDs1990, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(Bytes(c.code.begin(), c.code.end())) + (c.parasite ? " parasite" : " external"));
    BusProfile profile;
    if (c.parasite) profile.parasite.insert(c.code);
    BusLine bus({c.code}, profile);
    SlotMaster master(bus);
    ASSERT_TRUE(master.select(&c.code, 0xB4));
    EXPECT_EQ(master.readBit(), c.bit);
    EXPECT_TRUE(master.readBit()) << "one slot only";
  }
}

TEST(Thermometer, WriteScratchpadSetsTheAlarmsAndTheResolution) {
  BusLine bus({kDs18b20});
  SlotMaster master(bus);
  ASSERT_TRUE(master.select(&kDs18b20, 0x4E));
  for (const uint8_t byte : {0x20, 0x0A, 0x1F}) master.writeByte(byte);
  EXPECT_EQ(hex(readScratchpad(master, kDs18b20)).substr(0, 14), "50 05 20 0A 1F");
  ASSERT_TRUE(master.select(nullptr, 0x44));
  bus.idleFor(93.75 * kMs);
  EXPECT_TRUE(master.readBit()) << "9 bits convert in 93.75 ms";
}

// Copy Scratchpad writes the EEPROM in 10 ms; Recall E2 (and a power-on) loads it back.
TEST(Thermometer, CopyScratchpadKeepsTheSettingsAfterTenMillisecondsOfIdleLine) {
  const struct {
    const char* name;
    bool parasite;
    bool weakPullup;
    bool dropsWrites;
    double idleMs;  // before the line falls again
    const char* recalled;  // TH, TL, configuration
  } cases[] = {
      {"external", false, false, false, 10, "20 0A 3F"},
      {"external, reset at once", false, false, false, 0, "20 0A 3F"},
      {"parasite, idle", true, false, false, 10, "20 0A 3F"},
      {"parasite, reset after 9 ms", true, false, false, 9, "4B 46 7F"},
      {"parasite, weak pull-up", true, true, false, 10, "4B 46 7F"},
      {"drops writes", false, false, true, 10, "4B 46 7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BusProfile profile;
    if (c.parasite) profile.parasite.insert(kDs18b20);
    if (c.dropsWrites) profile.dropsWrites.insert(kDs18b20);
    profile.weakPullup = c.weakPullup;
    BusLine bus({kDs18b20}, profile);
    SlotMaster master(bus);
    ASSERT_TRUE(master.select(&kDs18b20, 0x4E));
    for (const uint8_t byte : {0x20, 0x0A, 0x3F}) master.writeByte(byte);
    ASSERT_TRUE(master.select(&kDs18b20, 0x48));
    bus.idleFor(c.idleMs * kMs);
    ASSERT_TRUE(master.select(&kDs18b20, 0x4E));  // the scratchpad changed, the EEPROM not
    for (const uint8_t byte : {0x01, 0x02, 0x1F}) master.writeByte(byte);
    bus.idleFor(10 * kMs);
    ASSERT_TRUE(master.select(&kDs18b20, 0xB8));
    EXPECT_TRUE(master.readBit()) << "the recall is done";
    const std::string scratchpad = hex(readScratchpad(master, kDs18b20));
    EXPECT_EQ(scratchpad.substr(6, 8), c.recalled);
  }
}

// The limits are whole degrees: the register's, rounded down, at or below TL, or at or
// above TH (family 10: above), is an alarm. Only the devices in alarm take Alarm Search.
TEST(Thermometer, AConversionSetsTheAlarmFlagThatAlarmSearchFinds) {
  const struct {
    const char* code;
    double celsius;
    AlarmLimits limits;
    bool alarm;
  } cases[] = {
      {"28 00 00 00 00 00 01", 20, {20, 30}, true},
      {"28 00 00 00 00 00 02", 20.9375, {20, 30}, true},  // still 20 whole degrees
      {"28 00 00 00 00 00 09", 21, {20, 30}, false},
      {"28 00 00 00 00 00 03", 29.9375, {20, 30}, false},
      {"28 00 00 00 00 00 04", 30, {20, 30}, true},
      {"28 00 00 00 00 00 05", -0.0625, {0, 30}, true},  // -1 degree rounded down
      {"10 00 00 00 00 00 06", 30.5, {20, 30}, false},
      {"10 00 00 00 00 00 07", 31, {20, 30}, true},
      {"22 00 00 00 00 00 08", 25, {70, 75}, true},  // a fresh device at room temperature
  };
  BusProfile profile;
  std::vector<RomCode> codes{kDs1990}, inAlarm;
  for (const auto& c : cases) {
    const RomCode code = *parseRomCode(c.code);
    codes.push_back(code);
    profile.celsius[code] = c.celsius;
    if (c.limits != AlarmLimits{}) profile.alarmLimits[code] = c.limits;
    if (c.alarm) inAlarm.push_back(code);
  }
  BusLine bus(codes, profile);
  SlotMaster master(bus);
  EXPECT_TRUE(master.search(0xEC).empty()) << "no conversion yet";
  ASSERT_TRUE(master.select(nullptr, 0x44));
  bus.idleFor(750 * kMs);
  std::vector<RomCode> found = master.search(0xEC);
  std::sort(found.begin(), found.end());
  std::sort(inAlarm.begin(), inAlarm.end());
  EXPECT_EQ(found, inAlarm);
}

TEST(Thermometer, ANewProfileTakesEffectAtTheNextConversion) {
  BusProfile profile;
  profile.celsius[kDs18b20] = 20;
  BusLine bus({kDs18b20}, profile);
  SlotMaster master(bus);
  auto convert = [&] {
    ASSERT_TRUE(master.select(nullptr, 0x44));
    bus.idleFor(750 * kMs);
  };
  convert();
  profile.celsius[kDs18b20] = -0.5;
  bus.setProfile(profile);
  EXPECT_EQ(hex(readScratchpad(master, kDs18b20)).substr(0, 5), "40 01") << "the register holds the last one";
  convert();
  EXPECT_EQ(hex(readScratchpad(master, kDs18b20)).substr(0, 5), "F8 FF");
}

TEST(Thermometer, ADeviceOfAnotherFamilyIgnoresFunctionCommands) {
  BusLine bus({kDs1990});
  SlotMaster master(bus);
  for (const uint8_t function : {0xBE, 0x44, 0xB4}) {
    ASSERT_TRUE(master.select(nullptr, function));
    EXPECT_EQ(hex(master.readBytes(9)), "FF FF FF FF FF FF FF FF FF") << int(function);
  }
}

}  // namespace

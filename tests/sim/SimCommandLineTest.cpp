#include <gtest/gtest.h>

#include <map>
#include <set>

#include "SimCommandLine.h"

namespace {

TEST(SimCommandLine, DefaultsToOneDevice) {
  const auto parsed = parseSimulatorArguments({});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->config.devices, std::vector<RomCode>{defaultRomCode()});
  // A code other 1-Wire tools accept: its CRC byte checks out.
  const RomCode expected{0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x2F};
  EXPECT_EQ(defaultRomCode(), expected);
  EXPECT_FALSE(parsed.options->config.faults.noAdapter);
  EXPECT_FALSE(parsed.options->config.faults.vanishAfterBytes);
}

TEST(SimCommandLine, ReadsEveryOption) {
  const auto parsed = parseSimulatorArguments({"--link", "/tmp/port", "--no-adapter", "--lose", "2", "--add", "3",
                                               "--vanish-after", "80", "--log", "wire.log", "28EE94F7271601",
                                               "--latency-ms", "0.5",
                                               "02:1C:B8:01:00:00:00:A2", "--touch", "28EE94F7271601:1500:2500",
                                               "--touch", "01:AA:BB:CC:DD:EE:FF:00:10:86400000"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const SimulatorOptions& o = *parsed.options;
  EXPECT_EQ(o.config.linkPath, "/tmp/port");
  EXPECT_TRUE(o.config.faults.noAdapter);
  EXPECT_EQ(o.config.faults.loseBytes, 2u);
  EXPECT_EQ(o.config.faults.addBytes, 3u);
  EXPECT_EQ(o.config.faults.vanishAfterBytes, 80u);
  EXPECT_EQ(o.config.echoLatency, std::chrono::microseconds(500));
  EXPECT_EQ(o.logFile, "wire.log");
  ASSERT_EQ(o.config.devices.size(), 2u);
  EXPECT_EQ(o.config.devices[0][7], 0x8D);
  EXPECT_EQ(o.config.devices[1][0], 0x02);
  using std::chrono::milliseconds;
  const std::vector<TouchingDevice> touching{
      {{0x28, 0xEE, 0x94, 0xF7, 0x27, 0x16, 0x01, 0x8D}, milliseconds(1500), milliseconds(2500)},
      {{0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}, milliseconds(10), milliseconds(86400000)}};
  EXPECT_EQ(o.config.touching, touching);
}

TEST(SimCommandLine, TouchingDevicesAloneAreTheBus) {
  const auto parsed = parseSimulatorArguments({"--touch", "28 EE 94 F7 27 16 01:1500:2500"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(parsed.options->config.devices.empty()) << "no default device beside it";
  ASSERT_EQ(parsed.options->config.touching.size(), 1u);
  EXPECT_EQ(parsed.options->config.touching[0].code[7], 0x8D);
}

TEST(SimCommandLine, NoDeviceLeavesTheBusEmpty) {
  const auto parsed = parseSimulatorArguments({"--no-device"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->config.devices.empty());
}

TEST(SimCommandLine, RejectsBadInput) {
  const struct {
    std::vector<std::string> args;
    std::string error;  // a part of the message that says what is wrong
  } cases[] = {
      {{"--lose"}, "--lose needs a byte count"},
      {{"--lose", "x"}, "--lose needs a byte count"},
      {{"--add", "-1"}, "--add needs a byte count"},
      {{"--add", "4097"}, "from 0 to 4096"},
      {{"--add", "100000000000000"}, "from 0 to 4096"},
      {{"--lose", "4097"}, "from 0 to 4096"},
      {{"--vanish-after", "3k"}, "--vanish-after needs a byte count"},
      {{"--link"}, "--link needs a path"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"28EE94"}, "not a ROM code"},
      {{"--no-device", "28EE94F7271601"}, "--no-device cannot be given with ROM codes"},
      {{"--touch"}, "--touch needs ROMCODE:ON:OFF"},
      {{"--touch", "28EE94F7271601"}, "--touch needs ROMCODE:ON:OFF"},
      {{"--touch", "28EE94F7271601:1500"}, "--touch needs ROMCODE:ON:OFF"},
      {{"--touch", "28EE94:1500:2500"}, "--touch needs ROMCODE:ON:OFF"},
      {{"--touch", "28EE94F7271601:0:2500"}, "from 1 to 86400000"},
      {{"--touch", "28EE94F7271601:1500:86400001"}, "from 1 to 86400000"},
      {{"--touch", "28EE94F7271601:1.5:2500"}, "from 1 to 86400000"},
      {{"--touch", "28EE94F7271601:1500:2500", "--no-device"}, "--no-device cannot be given"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseSimulatorArguments(c.args);
    EXPECT_FALSE(parsed.options) << c.args.back();
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.args.back() << ": " << parsed.error;
  }
}

TEST(SimCommandLine, ReadsTheThermometerAndTimingSettings) {
  const RomCode ds18b20{0x28, 0xEE, 0x94, 0xF7, 0x27, 0x16, 0x01, 0x8D};
  const RomCode ds18s20 = *parseRomCode("10 00 00 00 00 00 08");
  const RomCode ds1990 = *parseRomCode("01:AA:BB:CC:DD:EE:FF");
  const auto parsed = parseSimulatorArguments(
      {"28EE94F7271601", "--touch", "10000000000008:100:100", "01:AA:BB:CC:DD:EE:FF", "--temperature",
       "28EE94F7271601=23.0625", "--temperature", "10:00:00:00:00:00:08=-55", "--resolution",
       "28 EE 94 F7 27 16 01=9", "--parasite", "10000000000008", "--weak-pullup", "--hold-us", "31",
       "--hold-us", "01:AA:BB:CC:DD:EE:FF=16.5", "--presence-us", "60:240", "--presence-us",
       "28EE94F72716018D=55:60", "--alarm", "28EE94F7271601=-55:-55", "--alarm", "10000000000008=-10:125",
       "--drop-writes", "28EE94F7271601", "--conversion-ms", "28EE94F7271601=612.5"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const BusProfile& profile = parsed.options->config.profile;
  EXPECT_EQ(profile.celsius, (std::map<RomCode, double>{{ds18b20, 23.0625}, {ds18s20, -55}}));
  EXPECT_EQ(profile.resolutionBits, (std::map<RomCode, int>{{ds18b20, 9}}));
  EXPECT_EQ(profile.conversionMs, (std::map<RomCode, double>{{ds18b20, 612.5}}));
  EXPECT_EQ(profile.of(ds18b20).thermometer.conversionUs, 612500);
  EXPECT_EQ(profile.parasite, std::set<RomCode>{ds18s20});
  EXPECT_EQ(profile.alarmLimits, (std::map<RomCode, AlarmLimits>{{ds18b20, {-55, -55}}, {ds18s20, {-10, 125}}}));
  EXPECT_EQ(profile.dropsWrites, std::set<RomCode>{ds18b20});
  EXPECT_TRUE(profile.weakPullup);
  EXPECT_EQ(profile.timing, (DeviceTiming{31, 60, 240}));
  EXPECT_EQ(profile.zeroHoldUs, (std::map<RomCode, double>{{ds1990, 16.5}}));
  EXPECT_EQ(profile.presence, (std::map<RomCode, PresencePulse>{{ds18b20, {55, 60}}}));
}

TEST(SimCommandLine, LeavesTheTimingAtItsDefaultsUnlessGiven) {
  const auto parsed = parseSimulatorArguments({"28EE94F7271601"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const BusProfile& profile = parsed.options->config.profile;
  EXPECT_EQ(profile.timing, (DeviceTiming{35, 30, 120}));
  EXPECT_FALSE(profile.weakPullup);
  const ThermometerSettings thermometer = profile.of(parsed.options->config.devices[0]).thermometer;
  EXPECT_EQ(thermometer, (ThermometerSettings{25, 12, 70, 75, false, false, false}));
  EXPECT_FALSE(thermometer.conversionUs) << "the datasheet's time";
  EXPECT_EQ(parsed.options->config.echoLatency.count(), 0);
}

TEST(SimCommandLine, RejectsBadThermometerAndTimingSettings) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--temperature"}, "--temperature needs ROMCODE=CELSIUS, CELSIUS from -55 to 125"},
      {{"--alarm", "28EE94F7271601=30:20"}, "--alarm needs ROMCODE=LOW:HIGH"},
      {{"--alarm", "28EE94F7271601=-56:20"}, "whole degrees from -55 to 125"},
      {{"--alarm", "28EE94F7271601=10:20.5"}, "whole degrees from -55 to 125"},
      {{"--alarm", "28EE94F7271601=10"}, "--alarm needs ROMCODE=LOW:HIGH"},
      {{"--alarm", "01AABBCCDDEEFF=10:20", "01AABBCCDDEEFF"}, "is no thermometer"},
      {{"--drop-writes"}, "--drop-writes needs a ROM code"},
      {{"--temperature", "28EE94F7271601"}, "--temperature needs ROMCODE=CELSIUS"},
      {{"--temperature", "28EE94F7271601=125.5"}, "from -55 to 125"},
      {{"--temperature", "28EE94F7271601=-55.1"}, "from -55 to 125"},
      {{"--temperature", "28EE94F7271601=20C"}, "from -55 to 125"},
      {{"--temperature", "28EE94F7271601=nan"}, "from -55 to 125"},
      {{"--temperature", "28EE94=20"}, "--temperature needs ROMCODE=CELSIUS"},
      {{"--temperature", "01AABBCCDDEEFF=20"}, "--temperature: 01 AA BB CC DD EE FF 2F is no thermometer"},
      {{"--resolution", "28EE94F7271601=8"}, "--resolution needs ROMCODE=BITS, BITS from 9 to 12"},
      {{"--resolution", "28EE94F7271601=13"}, "BITS from 9 to 12"},
      {{"--resolution", "28EE94F7271601=10.5"}, "BITS from 9 to 12"},
      {{"--resolution", "01AABBCCDDEEFF=9"}, "is no thermometer"},
      {{"--conversion-ms", "28EE94F7271601"}, "--conversion-ms needs ROMCODE=MS, MS from 1 to 10000"},
      {{"--conversion-ms", "28EE94F7271601=0"}, "MS from 1 to 10000"},
      {{"--conversion-ms", "28EE94F7271601=10001"}, "MS from 1 to 10000"},
      {{"--conversion-ms", "01AABBCCDDEEFF=600"}, "is no thermometer"},
      {{"--conversion-ms", "28EE94F7271601=600", "--no-device"}, "which is not on the bus"},
      {{"--latency-ms"}, "--latency-ms needs MS from 0 to 1000"},
      {{"--latency-ms", "-1"}, "--latency-ms needs MS from 0 to 1000"},
      {{"--latency-ms", "1001"}, "--latency-ms needs MS from 0 to 1000"},
      {{"--parasite"}, "--parasite needs a ROM code"},
      {{"--parasite", "28EE94F7271601=1"}, "--parasite needs a ROM code"},
      {{"--parasite", "01AABBCCDDEEFF"}, "--parasite: 01 AA BB CC DD EE FF 2F is no thermometer"},
      {{"--hold-us"}, "--hold-us needs US or ROMCODE=US, US from 1 to 200"},
      {{"--hold-us", "0"}, "US from 1 to 200"},
      {{"--hold-us", "200.5"}, "US from 1 to 200"},
      {{"--hold-us", "28EE94F7271601=x"}, "US from 1 to 200"},
      {{"--hold-us", "28EE94=30"}, "--hold-us needs US or ROMCODE=US"},
      {{"--presence-us", "30"}, "--presence-us needs WAIT:LENGTH or ROMCODE=WAIT:LENGTH"},
      {{"--presence-us", "0:120"}, "WAIT from 1 to 300 us, LENGTH from 1 to 1000 us"},
      {{"--presence-us", "301:120"}, "WAIT from 1 to 300 us"},
      {{"--presence-us", "30:1001"}, "LENGTH from 1 to 1000 us"},
      {{"--presence-us", "30:0"}, "LENGTH from 1 to 1000 us"},
      {{"--presence-us", "28EE94F7271601=30"}, "--presence-us needs WAIT:LENGTH"},
      {{"--temperature", "28EE94F7271601=20", "28EE94F7271602"}, "names 28 EE 94 F7 27 16 01 8D, which is not on the bus"},
      {{"--hold-us", "28EE94F7271601=20"}, "which is not on the bus"},
      {{"--presence-us", "28EE94F7271601=20:60", "--no-device"}, "which is not on the bus"},
      {{"--eprom-mode", "2301020304050600=1"}, "--eprom-mode: 23 01 02 03 04 05 06 00 has no protection bytes"},
      {{"--eprom-mode", "2D01020304050600=4"}, "--eprom-mode: page 4 is past the memory's 4 pages"},
      {{"--one-channel", "3A01020304050600"}, "--one-channel: 3A 01 02 03 04 05 06 00 is no DS2406"},
      {{"--one-channel", "1201020304050600", "--no-device"}, "which is not on the bus"},
      {{"--ad", "2001020304050600=1,2,3"}, "--ad needs ROMCODE=A,B,C,D, each 0 to 5.12 V"},
      {{"--ad", "2001020304050600=1,2,3,5.2"}, "--ad needs ROMCODE=A,B,C,D"},
      {{"--ad", "2001020304050600=1,2,3,4,5"}, "--ad needs ROMCODE=A,B,C,D"},
      {{"--ad", "2601020304050600=1,2,3,4"}, "--ad: 26 01 02 03 04 05 06 00 is no DS2450"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseSimulatorArguments(c.args);
    EXPECT_FALSE(parsed.options) << c.args.back();
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.args.back() << ": " << parsed.error;
  }
}

TEST(SimCommandLine, ReadsTheOtherFamiliesSettings) {
  const auto parsed = parseSimulatorArguments(
      {"3A01020304050600", "2D01020304050600", "1D01020304050600", "2601020304050600", "--inputs",
       "3A01020304050600=FD", "--memory", "2D01020304050600=48 69", "--protect", "2D01020304050600=3",
       "--eprom-mode", "2D01020304050600=1", "1201020304050600", "--one-channel", "1201020304050600",
       "--ad", "2001020304050600=1.5,0,5.12,2.5", "2001020304050600",
       "--counter", "1D01020304050600=1234,5", "--voltage", "2601020304050600=5.02,2.37", "--temperature",
       "2601020304050600=21.5", "--drop-writes", "2D01020304050600"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const BusProfile& profile = parsed.options->config.profile;
  const RomCode memory = *parseRomCode("2D01020304050600");
  const DeviceProfile device = profile.of(memory);
  EXPECT_EQ(device.family.memory, (std::vector<uint8_t>{0x48, 0x69}));
  EXPECT_EQ(device.family.protectedPages, std::set<int>{3});
  EXPECT_EQ(device.family.epromPages, std::set<int>{1});
  EXPECT_TRUE(profile.of(*parseRomCode("1201020304050600")).family.oneChannel);
  EXPECT_EQ(profile.of(*parseRomCode("2001020304050600")).family.ad, (std::array<double, 4>{1.5, 0, 5.12, 2.5}));
  EXPECT_FALSE(profile.of(*parseRomCode("3A01020304050600")).family.oneChannel);
  EXPECT_TRUE(device.family.dropWrites);
  EXPECT_EQ(profile.of(*parseRomCode("3A01020304050600")).family.inputs, 0xFD);
  EXPECT_EQ(profile.of(*parseRomCode("1D01020304050600")).family.counterA, 1234u);
  const FamilySettings monitor = profile.of(*parseRomCode("2601020304050600")).family;
  EXPECT_EQ(monitor.vad, 2.37);
  EXPECT_EQ(monitor.celsius, 21.5);
}

// Each setting belongs to a family that has it.
TEST(SimCommandLine, RejectsSettingsTheFamilyDoesNotHave) {
  const std::vector<std::vector<std::string>> wrong{
      {"2D01020304050600", "--inputs", "2D01020304050600=FF"},
      {"3A01020304050600", "--inputs", "3A01020304050600=FFFF"},
      {"0101020304050600", "--memory", "0101020304050600=00"},
      {"2D01020304050600", "--memory", "2D01020304050600=0G"},
      {"2301020304050600", "--protect", "2301020304050600=1"},
      {"2D01020304050600", "--protect", "2D01020304050600=4"},
      {"2601020304050600", "--counter", "2601020304050600=1,2"},
      {"1D01020304050600", "--counter", "1D01020304050600=1"},
      {"2601020304050600", "--voltage", "2601020304050600=11,2"},
      {"0101020304050600", "--drop-writes", "0101020304050600"},
      {"3A01020304050600", "--inputs", "3A01020304050601=FF"},
  };
  for (const auto& args : wrong) EXPECT_FALSE(parseSimulatorArguments(args).options) << args[1] << " " << args[2];
}

TEST(SimCommandLine, AcceptsTheLargestBurstFaults) {
  const auto parsed = parseSimulatorArguments({"--lose", "4096", "--add", "4096"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->config.faults.loseBytes, 4096u);
  EXPECT_EQ(parsed.options->config.faults.addBytes, 4096u);
}

TEST(SimCommandLine, HelpIsRecognised) {
  const auto parsed = parseSimulatorArguments({"--help"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->help);
}

}  // namespace

#include <gtest/gtest.h>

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
                                               "02:1C:B8:01:00:00:00:A2"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const SimulatorOptions& o = *parsed.options;
  EXPECT_EQ(o.config.linkPath, "/tmp/port");
  EXPECT_TRUE(o.config.faults.noAdapter);
  EXPECT_EQ(o.config.faults.loseBytes, 2u);
  EXPECT_EQ(o.config.faults.addBytes, 3u);
  EXPECT_EQ(o.config.faults.vanishAfterBytes, 80u);
  EXPECT_EQ(o.logFile, "wire.log");
  ASSERT_EQ(o.config.devices.size(), 2u);
  EXPECT_EQ(o.config.devices[0][7], 0x8D);
  EXPECT_EQ(o.config.devices[1][0], 0x02);
}

TEST(SimCommandLine, NoDeviceLeavesTheBusEmpty) {
  const auto parsed = parseSimulatorArguments({"--no-device"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->config.devices.empty());
}

TEST(SimCommandLine, RejectsBadInput) {
  const std::vector<std::vector<std::string>> bad{
      {"--lose"}, {"--lose", "x"}, {"--add", "-1"}, {"--vanish-after", "3k"}, {"--link"},
      {"--frobnicate"}, {"28EE94"}, {"--no-device", "28EE94F7271601"}};
  for (const auto& args : bad) {
    const auto parsed = parseSimulatorArguments(args);
    EXPECT_FALSE(parsed.options) << args[0];
    EXPECT_FALSE(parsed.error.empty()) << args[0];
  }
}

TEST(SimCommandLine, HelpIsRecognised) {
  const auto parsed = parseSimulatorArguments({"--help"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->help);
}

}  // namespace

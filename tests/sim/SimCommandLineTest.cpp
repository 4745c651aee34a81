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
  };
  for (const auto& c : cases) {
    const auto parsed = parseSimulatorArguments(c.args);
    EXPECT_FALSE(parsed.options) << c.args.back();
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.args.back() << ": " << parsed.error;
  }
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

// The shell modes through a DS2480B: the simulated chip in front of the same bus, chosen
// by Adapter= in Tessik.INI or --adapter.

#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "ShellMode.h"

namespace {

using namespace shell_test;

// Seven-byte codes; the printed device adds one more byte, so kParasite appears as
// 28EE94F72716018D.
const RomCode kParasite = code("28EE94F7271601");
const RomCode kOldThermometer = code("10A1B2C3D4E5F6");
const RomCode kSwitch = code("3A517C21000000");
const RomCode kEeprom = code("2D4F1E7A010000");

// Byte i is seed + 7·i, cut to 8 bits. For example, seed 0x11 gives 0x11, 0x18, 0x1F and so on,
// and seed 0xE3 starts with 0xE3 itself.
std::string pattern(size_t size, uint8_t seed) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(seed + i * 7));
  return bytes;
}

class ShellDs2480b : public ShellMode {
 protected:
  // Set in the constructor so that both values are in place before any test calls startBus or runs
  // the program.
  ShellDs2480b() {
    simulatedAdapter_ = SimulatedAdapter::Ds2480b;
    adapterSetting_ = "Adapter=ds2480b\n";
  }

  // The old thermometer reads 80 against a high limit of 75, so only it is in alarm. The parasite
  // reads 21.5, inside -10 to 75. The EEPROM holds memory_.
  void startMixedBus() {
    BusProfile profile;
    profile.parasite.insert(kParasite);
    profile.celsius[kParasite] = 21.5;
    profile.celsius[kOldThermometer] = 80;
    profile.alarmLimits[kParasite] = {-10, 75};
    profile.alarmLimits[kOldThermometer] = {-10, 75};
    profile.memory[kEeprom] = std::vector<uint8_t>(memory_.begin(), memory_.end());
    startBus({kParasite, kOldThermometer, kSwitch, kEeprom}, {}, profile);
  }

  // 128 bytes, both the simulated EEPROM content and what --dump must print.
  const std::string memory_ = pattern(128, 0x11);
};

struct Operation {
  const char* name;
  std::vector<std::string> args;
  const char* out;
};

class ShellDs2480bOperations : public ShellDs2480b, public ::testing::WithParamInterface<Operation> {};

// The parasite-powered thermometer converts on the chip's strong pull-up: 21.5 °C, not
// the 85 °C it keeps without.
TEST_P(ShellDs2480bOperations, DoTheirJobThroughTheChip) {
  startMixedBus();
  const Operation& operation = GetParam();
  const Ended ended = runToEnd(operation.args);
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_EQ(ended.err, "");
  EXPECT_EQ(ended.out, operation.out);
  // Nothing seen at 115200 bit/s means the program never switched the port away from 9600.
  const std::string atSlotRate = bytesAt(115200);
  EXPECT_TRUE(atSlotRate.empty()) << "the port left 9600 bit/s";
  expectSettingsUntouched();
}

// Alarm lists only 10A1B2C3D4E5F649, the one reading above its limit. GetParasite reads power 0
// for the parasite-powered device.
INSTANTIATE_TEST_SUITE_P(
    Shell, ShellDs2480bOperations,
    ::testing::Values(
        Operation{"Search", {"--search"},
                  "10A1B2C3D4E5F649\tcorrect\tDS18S20, DS1920 high-precision thermometer\n"
                  "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\n"
                  "3A517C2100000035\tcorrect\tDS2413 dual-channel addressable switch\n"
                  "2D4F1E7A01000040\tcorrect\tDS2431, DS1972 1 kbit EEPROM\n"},
        Operation{"Family", {"--search", "--family", "28"},
                  "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\n"},
        Operation{"Alarm", {"--search", "--alarm"},
                  "10A1B2C3D4E5F649\tcorrect\tDS18S20, DS1920 high-precision thermometer\n"},
        Operation{"Read", {"--search", "--read", "--family", "28"},
                  "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\t21.5000 °C\n"},
        Operation{"GetParasite", {"--get", "28EE94F72716018D", "temperature", "power"}, "21.5000\n0\n"},
        Operation{"GetSwitch", {"--get", "3A517C2100000035", "PIO.A", "sensed.B"}, "0\n1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --set on the parasite thermometer: its EEPROM keeps the copy made on the pull-up, as
// Recall E2 and the compare show.
TEST_F(ShellDs2480b, SetStoresAParasiteThermometersEeprom) {
  startMixedBus();
  // Set and get are separate runs, so the values come back from the simulated device, not from the
  // program's memory. temphigh keeps the 75 set in startMixedBus.
  const Ended set = runToEnd({"--set", "28EE94F72716018D", "tempres=10", "templow=5"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.err, "");
  const Ended get = runToEnd({"--get", "28EE94F72716018D", "tempres", "templow", "temphigh"});
  EXPECT_EQ(get.out, "10\n5\n75\n");
}

TEST_F(ShellDs2480b, DumpAndWriteTheMemory) {
  startMixedBus();
  const Ended dump = runToEnd({"--dump", "2D4F1E7A01000040"});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.out, memory_);

  // The 20 bytes start with the escape byte itself, so the write has to carry it through data
  // mode.
  const std::string part = pattern(20, 0xE3);  // 0xE3 is data mode's escape
  std::ofstream(folder_ / "part.bin", std::ios::binary) << part;
  // 0x0D is offset 13, so bytes 13 to 32 of the memory are replaced, as expected is built below.
  const Ended write = runToEnd({"--write", "2D4F1E7A01000040", "0x0D", (folder_ / "part.bin").string()});
  EXPECT_EQ(write.exitCode, 0) << write.err;
  std::string expected = memory_;
  expected.replace(0x0D, part.size(), part);
  EXPECT_EQ(runToEnd({"--dump", "2D4F1E7A01000040"}).out, expected);
}

TEST_F(ShellDs2480b, WatchSeesADeviceLeave) {
  startMixedBus();
  const auto run = start({"--watch"});
  const auto lines = [](size_t count) {
    return [count](const std::string& out) { return static_cast<size_t>(std::count(out.begin(), out.end(), '\n')) >= count; };
  };
  // Four lines for the four devices on the bus; the switch is removed only after they are out.
  ASSERT_TRUE(run->waitForOutput(lines(4), 30s)) << run->err();
  simulator_->setDevices({kParasite, kOldThermometer, kEeprom});
  // The fifth line must report the removed switch as gone, checked by the regex below.
  ASSERT_TRUE(run->waitForOutput(lines(5), 30s)) << run->err();
  EXPECT_TRUE(std::regex_search(run->out(), std::regex("left  3A517C2100000035"))) << run->out();
  // SIGINT ends the watch; the test expects a normal exit and nothing on standard error.
  run->signal(SIGINT);
  const std::optional<int> status = run->waitForEnd(30s);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(run->err(), "");
}

struct Choice {
  const char* name;
  SimulatedAdapter simulated;
  std::string setting;
  std::vector<std::string> args;
  int exitCode;
  // Empty means no standard error at all. Text starting with "No DS2480B" has PORT replaced by the
  // terminal; any other text follows "Tessik: <terminal>: ".
  const char* said;  // after "Tessik: PORT"
};

class AdapterChoices : public ShellMode, public ::testing::WithParamInterface<Choice> {};

// A DS2480B chosen where none answers is exit 3 before anything else; auto says what it
// found and searches with it; --adapter goes before the settings file.
TEST_P(AdapterChoices, FindTheAdapterOrSayWhy) {
  const Choice& choice = GetParam();
  simulatedAdapter_ = choice.simulated;
  adapterSetting_ = choice.setting;
  // Only the switch is on the bus, so a successful search prints one line.
  startBus({kSwitch});
  std::vector<std::string> args{"--search"};
  args.insert(args.end(), choice.args.begin(), choice.args.end());
  const Ended ended = runToEnd(args);
  EXPECT_EQ(ended.exitCode, choice.exitCode);
  const std::string said = choice.said;
  EXPECT_EQ(ended.err, said.empty() ? "" : said.starts_with("No DS2480B")
                                              ? "Tessik: " + std::regex_replace(said, std::regex("PORT"), terminal()) + "\n"
                                              : "Tessik: " + terminal() + ": " + said + "\n");
  // Output appears exactly when the exit code is 0; exit 3 prints nothing.
  EXPECT_EQ(ended.out.empty(), choice.exitCode != 0) << ended.out;
}

INSTANTIATE_TEST_SUITE_P(
    Shell, AdapterChoices,
    ::testing::Values(
        Choice{"Ds2480bOnAPassiveBus", SimulatedAdapter::Passive, "Adapter=ds2480b\n", {}, 3,
               "No DS2480B answered on PORT: check the adapter setting"},
        Choice{"OptionOverSetting", SimulatedAdapter::Passive, "Adapter=ds2480b\n", {"--adapter", "passive"}, 0, ""},
        Choice{"AutoOnAPassiveBus", SimulatedAdapter::Passive, "", {"--adapter", "auto"}, 0,
               "no DS2480B answered: the passive adapter"},
        Choice{"AutoOnAChip", SimulatedAdapter::Ds2480b, "Adapter=AUTO\n", {}, 0, "a DS2480B answered"},
        Choice{"OptionOnAChip", SimulatedAdapter::Ds2480b, "", {"--adapter", "ds2480b"}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Unplugged after the search and the power-supply read: the devices found are listed,
// the failure said once.
TEST_F(ShellDs2480b, AnUnplugDuringTheReadListsTheDevicesFound) {
  FaultModes vanishing;
  // The simulated bus answers 44 bytes and then vanishes: after the search, before any temperature
  // is read.
  vanishing.vanishAfterBytes = 6 + 24 + 14;  // set-up, one search pass, Read Power Supply
  startBus({kParasite}, vanishing);
  const Ended ended = runToEnd({"--search", "--read"});
  EXPECT_EQ(ended.exitCode, 3);
  // The found device is still listed, with an empty reading after the last tab.
  EXPECT_EQ(ended.out, "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\t\n");
  EXPECT_EQ(ended.err, "Tessik: " + terminal() + ": The adapter is gone: Input/output error\n");
}

}  // namespace

// The served bus through Debian's ow-shell (owdir, owread, owwrite, owpresent, owget),
// clients nobody here wrote. scripts/setup installs them.

#include "ServedBus.h"

namespace served_bus {
namespace {

// The ow-shell tools are looked for here.
const fs::path kOwShell = "/usr/bin";

class OwShellPeer : public ServedBus {
 protected:
  // The test is skipped rather than failed when the tools are absent, using owread as the sign
  // that the package is installed.
  void SetUp() override {
    if (!fs::exists(kOwShell / "owread")) GTEST_SKIP() << "ow-shell is not installed (scripts/setup installs it)";
  }

  // Puts "-s" and this server's address ahead of the tool's arguments, so every tool talks to the
  // bus that this test serves, and runs the tool in the lock folder. If the tool is still running
  // after 20 s, a failure is recorded and an empty Ended is returned.
  Ended tool(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), {"-s", "127.0.0.1:" + std::to_string(port_)});
    SandboxedProgram run(ProgramLaunch{(kOwShell / name).string(), args, {}, lockFolder().string()});
    Ended ended;
    const auto status = run.waitForEnd(20s);
    if (!status) {
      ADD_FAILURE() << name << " still running";
      return ended;
    }
    // After an end by signal, exitCode keeps Ended's default.
    if (WIFEXITED(*status)) ended.exitCode = WEXITSTATUS(*status);
    ended.out = run.out();
    ended.err = run.err();
    return ended;
  }
};

TEST_F(OwShellPeer, ListsReadsWritesAndTellsPresence) {
  // A thermometer at 23.0625 °C and a switch, with the thermometer named below.
  startBus({kThermometer, kSwitch}, {}, BusProfile{.celsius = {{kThermometer, 23.0625}}});
  names("28EE94F72716018D=Boiler flow\n");
  ASSERT_TRUE(serve()) << server_->err();
  const std::string switchCode = RomCodeFormText(kSwitch, RomCodeForm::FamilyDotId);

  // ow-shell asks for aliases: the named device is listed by its name.
  const Ended dir = tool("owdir", {"/"});
  EXPECT_EQ(dir.exitCode, 0) << dir.err;
  EXPECT_EQ(dir.out, "/Boiler flow\n/" + switchCode + "\n/bus.0\n/uncached\n/settings\n/structure\n/simultaneous\n/alarm\n");
  // The "fic" format shows the switch's code with its CRC; the named device keeps its name.
  const Ended formatted = tool("owdir", {"--format", "fic", "/uncached"});
  EXPECT_EQ(formatted.out, "/uncached/Boiler flow\n/uncached/" + RomCodeFormText(kSwitch, RomCodeForm::FamilyIdCrc) +
                               "\n/uncached/bus.0\n/uncached/settings\n/uncached/structure\n/uncached/simultaneous\n"
                               "/uncached/alarm\n");

  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // -F and -K give 73.5125 °F and 296.212 K for the same 23.0625 °C, and the named device is
  // reached through its alias.
  const Case reads[] = {
      {{"/28.EE94F7271601/temperature"}, "     23.0625"},
      {{"-F", "/Boiler flow/temperature"}, "     73.5125"},
      {{"-K", "/uncached/28EE94F72716018D/temperature"}, "     296.212"},
      {{"/28.EE94F7271601.8D/alias"}, "Boiler flow"},
      {{"/" + switchCode + "/PIO.A"}, "0"},
      {{"/structure/28/tempres"}, "u,000000,000001,rw,000012,s,"},
  };
  for (const Case& c : reads) {
    const Ended read = tool("owread", c.args);
    EXPECT_EQ(read.exitCode, 0) << c.args.back() << ": " << read.err;
    EXPECT_EQ(read.out, c.out) << c.args.back();
  }

  EXPECT_EQ(tool("owwrite", {"/28.EE94F7271601/templow", "10"}).exitCode, 0);
  // 86 °F is written as (86 − 32) / 1.8 = 30 °C, which is what the Celsius read below returns.
  EXPECT_EQ(tool("owwrite", {"-F", "/28.EE94F7271601/temphigh", "86"}).exitCode, 0);
  EXPECT_EQ(tool("owread", {"/uncached/28.EE94F7271601/templow"}).out, "          10");
  EXPECT_EQ(tool("owread", {"/uncached/28.EE94F7271601/temphigh"}).out, "          30");
  // 300 lies outside what templow accepts, and temperature cannot be written.
  EXPECT_NE(tool("owwrite", {"/28.EE94F7271601/templow", "300"}).exitCode, 0);
  EXPECT_NE(tool("owwrite", {"/28.EE94F7271601/temperature", "3"}).exitCode, 0);
  EXPECT_EQ(tool("owwrite", {"/" + switchCode + "/PIO.A", "1"}).exitCode, 0);
  EXPECT_EQ(tool("owread", {"/uncached/" + switchCode + "/PIO.A"}).out, "1");

  const Ended present = tool("owpresent", {"/Boiler flow"});
  EXPECT_EQ(present.exitCode, 0);
  EXPECT_EQ(present.out, "1");
  // A code that is not on the bus: owpresent prints 0 and exits with a nonzero code.
  const Ended absent = tool("owpresent", {"/28.FFFFFFFFFFFF"});
  EXPECT_NE(absent.exitCode, 0);
  EXPECT_EQ(absent.out, "0");

  const Ended folder = tool("owget", {"/settings/units/"});
  EXPECT_EQ(folder.out, "/settings/units/temperature_scale\n");
  // A templow of 10 °C reads as 10 + 273.15 = 283.15 K.
  const Ended value = tool("owget", {"-K", "/28.EE94F7271601/templow"});
  EXPECT_EQ(value.out, "      283.15");
}

}  // namespace
}  // namespace served_bus

// --units C|F|K through the built program, against the simulated adapter: every temperature
// printed and given is in the unit; without it the output stays as it always was.

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <signal.h>

#include "ShellMode.h"

namespace {

using namespace shell_test;

const RomCode kThermometer = code("28EE94F7271601");
const RomCode kMonitor = code("26E1076C010000");

class ShellUnits : public ShellMode {
 protected:
  void startThermometerAndMonitor() {
    BusProfile profile;
    profile.celsius = {{kThermometer, 23.0625}, {kMonitor, 21.5}};
    profile.voltages[kMonitor] = {5.0, 2.35};
    startBus({kThermometer, kMonitor}, {}, profile);
  }
};

QJsonObject jsonOf(const std::string& line) { return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object(); }

// The thermometer's reading and alarm limits (70 and 75 °C) and the battery monitor's temperature.
TEST_F(ShellUnits, ReadAndGetPrintTheUnit) {
  startThermometerAndMonitor();
  const struct {
    const char* unit;
    const char* readColumn;
    const char* monitorColumn;
    const char* got;
    const char* monitorGot;
  } cases[] = {
      {"F", "\t73.5125 °F\n", "\t70.70 °F, VDD 5.00 V, VAD 2.35 V\n", "73.5125\n158\n167\n12\n", "70.7\n5\n"},
      {"K", "\t296.2125 K\n", "\t294.65 K, VDD 5.00 V, VAD 2.35 V\n", "296.2125\n343.15\n348.15\n12\n", "294.65\n5\n"},
      {"C", "\t23.0625 °C\n", "\t21.50 °C, VDD 5.00 V, VAD 2.35 V\n", "23.0625\n70\n75\n12\n", "21.5\n5\n"},
  };
  for (const auto& c : cases) {
    const Ended read = runToEnd({"--search", "--read", "--units", c.unit});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find(c.readColumn), std::string::npos) << read.out;
    EXPECT_NE(read.out.find(c.monitorColumn), std::string::npos) << read.out;
    const Ended got = runToEnd({"--get", "28.EE94F7271601", "temperature", "templow", "temphigh", "tempres",
                                std::string("--units=") + c.unit});
    EXPECT_EQ(got.exitCode, 0) << got.err;
    EXPECT_EQ(got.out, c.got) << c.unit;
    const Ended monitor = runToEnd({"--units", c.unit, "--get", "26.E1076C010000", "temperature", "VDD"});
    EXPECT_EQ(monitor.out, c.monitorGot) << c.unit << monitor.err;
  }
}

// Without --units the JSON is as it was, in °C and without a unit; with it, in the unit,
// which each object with a temperature names.
TEST_F(ShellUnits, JsonSaysItsUnitWhenOneIsAsked) {
  startThermometerAndMonitor();
  const Ended plain = runToEnd({"--get", "28EE94F72716018D", "temperature", "templow", "--json"});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  const QJsonObject celsius = jsonOf(plain.out);
  EXPECT_EQ(celsius["temperature"], QJsonValue(23.0625)) << plain.out;
  EXPECT_EQ(celsius["templow"], QJsonValue(70)) << plain.out;
  EXPECT_FALSE(celsius.contains("unit")) << plain.out;

  const Ended kelvin = runToEnd({"--get", "28EE94F72716018D", "temperature", "templow", "--json", "--units", "K"});
  const QJsonObject inKelvin = jsonOf(kelvin.out);
  EXPECT_EQ(inKelvin["temperature"], QJsonValue(296.2125)) << kelvin.out;
  EXPECT_EQ(inKelvin["templow"], QJsonValue(343.15)) << kelvin.out;
  EXPECT_EQ(inKelvin["unit"], QJsonValue("K")) << kelvin.out;

  const Ended search = runToEnd({"--search", "--read", "--json", "--units", "F"});
  EXPECT_EQ(search.exitCode, 0) << search.err;
  int withUnit = 0;
  for (const QByteArray& line : QByteArray::fromStdString(search.out).split('\n')) {
    if (line.isEmpty()) continue;
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    EXPECT_EQ(object["unit"], QJsonValue("°F")) << line.toStdString();
    withUnit += object.contains("unit");
    const double expected = object["family"] == QJsonValue("28") ? 73.5125 : 70.7;
    EXPECT_DOUBLE_EQ(object["temperature"].toDouble(), expected) << line.toStdString();
  }
  EXPECT_EQ(withUnit, 2) << search.out;
}

// A limit given in °F or K is written as the nearest whole °C; one beyond the device's range
// in the unit never reaches the wire.
TEST_F(ShellUnits, SetTakesLimitsInTheUnit) {
  startThermometerAndMonitor();
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* err;
    const char* after;  // --get templow temphigh, in °C
  } cases[] = {
      {{"templow=41", "temphigh=77.9", "--units", "F"}, 0, "", "5\n26\n"},
      {{"templow=-67", "temphigh=257", "--units", "F"}, 0, "", "-55\n125\n"},
      {{"templow=218.15", "temphigh=300.4", "--units", "K"}, 0, "", "-55\n27\n"},
      {{"temphigh=258", "--units", "F"}, 2, "Tessik: temphigh is -67 to 257 °F, not '258'\n", "-55\n27\n"},
      {{"templow=217", "--units", "K"}, 2, "Tessik: templow is 218.15 to 398.15 K, not '217'\n", "-55\n27\n"},
      {{"templow=0x0A", "--units", "F"}, 2, "Tessik: templow is -67 to 257 °F, not '0x0A'\n", "-55\n27\n"},
      {{"templow=100", "temphigh=90", "--units", "F"}, 2,
       "Tessik: the low alarm limit (100.4 °F) is above the high one (89.6 °F)\n", "-55\n27\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--set", "28EE94F72716018D"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const size_t exchanges = simulator_->records().size();
    const Ended set = runToEnd(args);
    EXPECT_EQ(set.exitCode, c.exitCode) << c.args[0];
    EXPECT_EQ(set.err, c.err) << c.args[0];
    if (c.exitCode == 2) {
      EXPECT_EQ(simulator_->records().size(), exchanges) << "a refused value went on the wire";
    }
    EXPECT_EQ(runToEnd({"--get", "28EE94F72716018D", "templow", "temphigh"}).out, c.after) << c.args[0];
  }
}

TEST_F(ShellUnits, WatchReadingsAreInTheUnit) {
  startThermometerAndMonitor();
  const auto run = start({"--watch", "--read-every", "1", "--units", "F"});
  ASSERT_TRUE(run->waitForOutput(
      [](const std::string& out) { return out.find("  73.5125 °F\n") != std::string::npos; }, 30s))
      << run->out() << run->err();
  run->signal(SIGTERM);
  ASSERT_TRUE(run->waitForEnd(30s).has_value());
  EXPECT_EQ(run->out().find("°C"), std::string::npos) << run->out();
}

TEST_F(ShellUnits, ABadUnitIsAWrongCommandLine) {
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--get", "28EE94F72716018D", "temperature", "--units", "R"},
       "Tessik: --units takes C, F or K (degrees Celsius, Fahrenheit or kelvin)\n"},
      {{"--search", "--units"}, "Tessik: --units takes C, F or K (degrees Celsius, Fahrenheit or kelvin)\n"},
      {{"--search", "--units", "F", "--units", "K"}, "Tessik: --units is given twice\n"},
      {{"--dump", "2D4F1E7A010000", "--units", "F"}, "Tessik: --units goes with --search, --watch, --get or --set\n"},
  };
  for (const auto& c : cases) {
    const Ended ended = runToEnd(c.args);
    EXPECT_EQ(ended.exitCode, 2) << c.problem;
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(ended.err.substr(0, ended.err.find("Usage:")), c.problem);
  }
}

}  // namespace

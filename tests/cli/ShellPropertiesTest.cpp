// --set, --get, --name, the scoped searches and --json through the built program, against
// the simulated adapter.

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "ShellMode.h"

namespace {

using namespace shell_test;

// Drives --set, --get, --name, the --alarm and --family searches and --json through the built
// program against the simulated adapter, mostly with the thermometer kThermometer beside
// kOldThermometer and kButton. Each test calls startBus, runs the program with runToEnd or start,
// and compares exit code, standard output and standard error exactly; sentTo checks what reached a
// device after its Match ROM in the bytes received at 115200. Runs share the simulator and
// Tessik.INI, so a --set or --name changes what later runs see. Exit codes seen: 0 done, 1 device
// or family absent or nothing found, 2 refused, 4 write not taken.
const RomCode kThermometer = code("28EE94F7271601");
const RomCode kOldThermometer = code("10A1B2C3D4E5F6");
const RomCode kButton = code("01AABBCCDDEEFF");

std::string commandTo(const RomCode& rom, uint8_t command) {
  std::string bytes = slotBytes(0x55);
  for (uint8_t byte : rom) bytes += slotBytes(byte);
  return bytes + slotBytes(command);
}

class ShellProperties : public ShellMode {
 protected:
  // True if the command went to that device after a Match ROM at any point since startBus; order
  // and count are not checked.
  bool sentTo(const RomCode& rom, uint8_t command) const {
    return bytesAt(115200).find(commandTo(rom, command)) != std::string::npos;
  }
};

// settings are appended after the device argument; after holds the three lines --get prints
// afterwards, 12, 70 and 75 in every case that changes nothing.
struct SetCase {
  const char* name;
  std::vector<std::string> settings;
  int exitCode;
  const char* err;
  const char* after;  // --get tempres templow temphigh afterwards
  BusProfile profile = {};
};

class Set : public ShellProperties, public ::testing::WithParamInterface<SetCase> {};

// A setting is written, read back and copied; a value out of range never reaches the
// wire; a read-back that differs is exit 4 and nothing is copied.
TEST_P(Set, WritesComparesAndCopies) {
  // The device is named by its 16-digit code, CRC included.
  const SetCase& c = GetParam();
  startBus({kThermometer, kButton}, {}, c.profile);
  std::vector<std::string> args{"--set", "28EE94F72716018D"};
  args.insert(args.end(), c.settings.begin(), c.settings.end());
  const Ended set = runToEnd(args);
  EXPECT_EQ(set.exitCode, c.exitCode);
  EXPECT_EQ(set.out, "");
  EXPECT_EQ(set.err, c.err);
  // 0x4E must reach the thermometer when the write went out, exit 0, or went out and read back
  // differently, exit 4; 0x48, the Copy Scratchpad by its message, only on full success.
  EXPECT_EQ(sentTo(kThermometer, 0x4E), c.exitCode == 0 || c.exitCode == 4);
  EXPECT_EQ(sentTo(kThermometer, 0x48), c.exitCode == 0) << "Copy Scratchpad";
  // Only a refusal that names the device comes after reading it.
  if (c.exitCode == 2 && std::string(c.err).find("28EE94F72716018D:") == std::string::npos) {
    EXPECT_TRUE(simulator_->records().empty()) << "a value out of range went on the wire";
  }

  // The read-back after a refused or dropped write must show the values unchanged.
  const Ended get = runToEnd({"--get", "28EE94F72716018D", "tempres", "templow", "temphigh"});
  EXPECT_EQ(get.exitCode, 0) << get.err;
  EXPECT_EQ(get.out, c.after);
  expectSettingsUntouched();
}

// TwelveBits starts the device at 9 bits so the change to 12 is visible; HexValues trace as 0x0A =
// 10, 0X50 = 80, 0xB = 11; LimitsEqual accepts a leading "+"; WidestLimitsInOneWrite sets all
// three at once.
INSTANTIATE_TEST_SUITE_P(
    Thermometer, Set,
    ::testing::Values(
        SetCase{"NineBits", {"tempres=9"}, 0, "", "9\n70\n75\n"},
        SetCase{"TenBits", {"tempres=10"}, 0, "", "10\n70\n75\n"},
        SetCase{"ElevenBits", {"tempres=11"}, 0, "", "11\n70\n75\n"},
        SetCase{"TwelveBits", {"tempres=12"}, 0, "", "12\n70\n75\n",
                BusProfile{.resolutionBits = {{kThermometer, 9}}}},
        SetCase{"WidestLimitsInOneWrite", {"templow=-55", "temphigh=125", "tempres=10"}, 0, "",
                "10\n-55\n125\n"},
        SetCase{"LimitsEqual", {"templow=+20", "temphigh=20"}, 0, "", "12\n20\n20\n"},
        // What the check takes, the write converts: hex is not read as decimal 0.
        SetCase{"HexValues", {"templow=0x0A", "temphigh=0X50", "tempres=0xB"}, 0, "", "11\n10\n80\n"},
        SetCase{"SignAfterHex", {"templow=0x-5"}, 2, "Tessik: templow is -55 to 125, not '0x-5'\n",
                "12\n70\n75\n"},
        SetCase{"TwoSigns", {"templow=+-5"}, 2, "Tessik: templow is -55 to 125, not '+-5'\n",
                "12\n70\n75\n"},
        SetCase{"LowAboveHigh", {"templow=31", "temphigh=30"}, 2,
                "Tessik: the low alarm limit (31 °C) is above the high one (30 °C)\n",
                "12\n70\n75\n"},
        SetCase{"LowAboveTheDevicesHigh", {"templow=76"}, 2,
                "Tessik: 28EE94F72716018D: the low alarm limit (76 °C) is above the high one "
                "(75 °C)\n",
                "12\n70\n75\n"},
        SetCase{"LimitTooLow", {"templow=-56"}, 2, "Tessik: templow is -55 to 125, not '-56'\n",
                "12\n70\n75\n"},
        SetCase{"ResolutionTooHigh", {"tempres=13"}, 2, "Tessik: tempres is 9 to 12, not '13'\n",
                "12\n70\n75\n"},
        SetCase{"NoNumber", {"temphigh=hot"}, 2, "Tessik: temphigh is -55 to 125, not 'hot'\n",
                "12\n70\n75\n"},
        SetCase{"ReadOnly", {"temperature=20"}, 2,
                "Tessik: 'temperature' cannot be set; family 28 can set tempres, templow, "
                "temphigh\n",
                "12\n70\n75\n"},
        SetCase{"DeviceDropsTheWrite", {"tempres=9", "templow=0"}, 4,
                "Tessik: 28EE94F72716018D: the device did not take the write\n", "12\n70\n75\n",
                BusProfile{.dropsWrites = {kThermometer}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The thermometer kThermometer is left off this bus, so every correctly written form of its code
// must end in exit 1.
TEST_F(ShellProperties, SetAndGetSayWhatTheDeviceCannotDo) {
  startBus({kOldThermometer, kButton});
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* err;
  } cases[] = {
      {{"--set", "10A1B2C3D4E5F649", "tempres=9"}, 2,
       "Tessik: family 10 has no property 'tempres'; it has temperature, templow, temphigh, "
       "power, latesttemp\n"},
      {{"--get", "01AABBCCDDEEFF2F", "temperature"}, 2,
       "Tessik: family 01 has no property 'temperature'; it has none\n"},
      {{"--get", "28EE94F72716018D", "temperature"}, 1,
       "Tessik: 28EE94F72716018D: the device is not on the bus\n"},
      {{"--set", "28.EE94F7271601", "templow=0"}, 1,
       "Tessik: 28EE94F72716018D: the device is not on the bus\n"},
      // Every form the file systems list a device in names it.
      {{"--get", "28EE94F7271601.8D", "temperature"}, 1,
       "Tessik: 28EE94F72716018D: the device is not on the bus\n"},
      {{"--get", "28EE94F7271601", "temperature"}, 1,
       "Tessik: 28EE94F72716018D: the device is not on the bus\n"},
      {{"--get", "28.EE94F72716", "temperature"}, 2,
       "Tessik: '28.EE94F72716' is neither a ROM code (28EE94F72716018D or 28.EE94F7271601) "
       "nor the name of a device\n"},
      {{"--get", "Boiler", "temperature"}, 2,
       "Tessik: 'Boiler' is neither a ROM code (28EE94F72716018D or 28.EE94F7271601) nor the "
       "name of a device\n"},
  };
  for (const auto& c : cases) {
    const Ended ended = runToEnd(c.args);
    // The device argument labels each failing case.
    EXPECT_EQ(ended.exitCode, c.exitCode) << c.args[1];
    EXPECT_EQ(ended.out, "") << c.args[1];
    EXPECT_EQ(ended.err, c.err) << c.args[1];
  }
}

// In the order asked, bare; the temperature with the resolution's decimals, converted
// then. The code may be given as a file system writes it, in any case.
TEST_F(ShellProperties, GetPrintsEachValueOnALineOfItsOwn) {
  // 23.125 °C at 11 bits on parasite power; the old thermometer reads -10.25 °C.
  startBus({kThermometer, kOldThermometer},
           {}, BusProfile{.celsius = {{kThermometer, 23.125}, {kOldThermometer, -10.25}},
                          .resolutionBits = {{kThermometer, 11}},
                          .parasite = {kThermometer}});
  const Ended ended =
      runToEnd({"--get", "28.ee94f7271601", "power", "tempres", "temperature", "templow", "power"});
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  // power repeats as asked, 0 for the parasite device; the temperature has the three decimals of
  // 11 bits, while the old thermometer below shows four.
  EXPECT_EQ(ended.out, "0\n11\n23.125\n70\n0\n");
  // The conversion command 0x44 must have followed a Match ROM to this thermometer.
  EXPECT_TRUE(sentTo(kThermometer, 0x44)) << "converted after Match ROM";

  const Ended old = runToEnd({"--get", "10A1B2C3D4E5F649", "temperature", "power", "temphigh"});
  EXPECT_EQ(old.exitCode, 0) << old.err;
  EXPECT_EQ(old.out, "-10.2500\n1\n75\n");

  // At a resolution of its own, and the device's 11 bits back after it.
  const Ended atNineBits = runToEnd({"--get", "28.ee94f7271601", "temperature9", "latesttemp", "tempres", "fasttemp"});
  EXPECT_EQ(atNineBits.exitCode, 0) << atNineBits.err;
  EXPECT_EQ(atNineBits.out, "23.0\n23.000\n11\n23.0\n");
}

// A parse error or non-object line is recorded as a test failure and yields an empty object.
QJsonObject parsedLine(const std::string& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  EXPECT_TRUE(document.isObject()) << line;
  return document.object();
}

// One object per newline-terminated line.
std::vector<QJsonObject> parsedLines(const std::string& out) {
  std::vector<QJsonObject> objects;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) objects.push_back(parsedLine(line));
  return objects;
}

TEST_F(ShellProperties, JsonLinesCarryNumbersAsNumbers) {
  startBus({kThermometer, kButton}, {},
           BusProfile{.celsius = {{kThermometer, -0.5}}, .parasite = {kThermometer}});
  // A name with quotes and a non-ASCII letter is then used as DEVICE.
  ASSERT_EQ(runToEnd({"--name", "28EE94F72716018D", "Kessel \"Süd\""}).exitCode, 0);

  const Ended get = runToEnd({"--get", "Kessel \"Süd\"", "temperature", "tempres", "power", "--json"});
  EXPECT_EQ(get.exitCode, 0) << get.err;
  const auto objects = parsedLines(get.out);
  ASSERT_EQ(objects.size(), 1u) << get.out;
  const QJsonObject expected{{"code", "28EE94F72716018D"}, {"crc", "correct"}, {"family", "28"},
                             {"description", "DS18B20 programmable-resolution thermometer"},
                             {"name", "Kessel \"Süd\""}, {"temperature", -0.5}, {"tempres", 12},
                             {"power", 0}};
  // Comparing whole objects also proves there are no extra keys, and that temperature, tempres and
  // power are JSON numbers.
  EXPECT_EQ(objects[0], expected) << get.out;

  const Ended search = runToEnd({"--search", "--read", "--json"});
  EXPECT_EQ(search.exitCode, 0) << search.err;
  const auto found = parsedLines(search.out);
  ASSERT_EQ(found.size(), 2u) << search.out;
  EXPECT_EQ(found[0]["temperature"], QJsonValue(-0.5));
  EXPECT_EQ(found[0]["templow"], QJsonValue(70));
  EXPECT_EQ(found[0]["name"], QJsonValue("Kessel \"Süd\""));
  const QJsonObject button{{"code", "01AABBCCDDEEFF2F"}, {"crc", "correct"}, {"family", "01"},
                           {"description", "DS2401, DS1990A silicon serial number"}};
  // The button has no readable property, so its object holds only the identifying fields.
  EXPECT_EQ(found[1], button);
}

// A watch's events: arrivals, readings and, for a reading beyond the limits, an alarm,
// each with its time in ISO 8601 with milliseconds and the offset from UTC.
TEST_F(ShellProperties, JsonWatchEventsHaveTimeAndKind) {
  // 80 °C lies above the default high limit of 75, while the old thermometer's limits of -55 to
  // 125 keep it out of the alarms.
  startBus({kThermometer, kOldThermometer}, {},
           BusProfile{.celsius = {{kThermometer, 80}},
                      .alarmLimits = {{kOldThermometer, {-55, 125}}}});
  const auto run = start({"--watch", "--read-every", "1", "--json"});
  // Each event is one line, so counting newlines counts events.
  auto events = [](const std::string& out) { return std::count(out.begin(), out.end(), '\n'); };
  ASSERT_TRUE(run->waitForOutput([&](const std::string& out) { return events(out) >= 5; }, 30s))
      << run->out() << run->err();
  run->signal(SIGTERM);
  ASSERT_TRUE(run->waitForEnd(30s).has_value());

  const auto objects = parsedLines(run->out());
  std::vector<std::pair<std::string, std::string>> kinds;
  // Date, "T", time with exactly three digits of milliseconds, then a signed hours:minutes offset.
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  for (const QJsonObject& object : objects) {
    kinds.emplace_back(object["event"].toString().toStdString(), object["code"].toString().toStdString());
    EXPECT_TRUE(std::regex_match(object["time"].toString().toStdString(), iso)) << run->out();
  }
  const std::vector<std::pair<std::string, std::string>> expected{
      {"arrived", "10A1B2C3D4E5F649"}, {"arrived", "28EE94F72716018D"},
      {"reading", "10A1B2C3D4E5F649"}, {"reading", "28EE94F72716018D"},
      {"alarm", "28EE94F72716018D"}};
  ASSERT_GE(kinds.size(), expected.size());
  // Only the first five events are compared; later rounds before SIGTERM are ignored.
  EXPECT_EQ(std::vector(kinds.begin(), kinds.begin() + 5), expected) << run->out();
  EXPECT_EQ(objects[3]["temperature"], QJsonValue(80));
  EXPECT_EQ(objects[4]["temphigh"], QJsonValue(75));
}

// Named, shown as a last column, taken as DEVICE, renamed by its name and removed; the
// settings file keeps [Main] as it was, and characters an INI file holds dear come back
// as they were.
TEST_F(ShellProperties, NamesAreKeptInTheSettingsFile) {
  startBus({kThermometer, kButton});
  // Leading spaces, "=", ";", brackets, quotes and a non-ASCII letter must survive the round trip
  // through the INI file.
  const std::string name = "  Boiler = flow; [hot] \"Süd\"";
  const Ended named = runToEnd({"--name", "28ee94f72716018d", name});
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.out + named.err, "");
  // The lower-case code is stored under its upper-case form, the name quoted, after the unchanged
  // [Main].
  EXPECT_EQ(readFile(iniPath()), settings_ + "[Names]\n28EE94F72716018D=\"" + name + "\"\n");

  const std::string line = "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer";
  const std::string button = "01AABBCCDDEEFF2F\tcorrect\tDS2401, DS1990A silicon serial number";
  EXPECT_EQ(runToEnd({"--search"}).out, line + "\t" + name + "\n" + button + "\n");
  EXPECT_EQ(runToEnd({"--search", "--read"}).out,
            line + "\t25.0000 °C\t" + name + "\n" + button + "\t\n");
  const Ended byName = runToEnd({"--get", name, "tempres"});
  EXPECT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_EQ(byName.out, "12\n");

  // A name that looks like an option is taken after "--".
  EXPECT_EQ(runToEnd({"--name", name, "-x"}).exitCode, 0);
  // "--" ends the options, so "-x" is taken as DEVICE after --port has been read.
  const Ended dashed = runToEnd({"--get", "--port", terminal(), "--", "-x", "tempres"});
  EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
  EXPECT_EQ(dashed.out, "12\n");

  EXPECT_EQ(runToEnd({"--name", "-x", "Vorlauf"}).exitCode, 0);
  EXPECT_EQ(runToEnd({"--name", "01.AABBCCDDEEFF", "Vorlauf"}).err,
            "Tessik: the name 'Vorlauf' already belongs to 28EE94F72716018D\n");
  EXPECT_EQ(runToEnd({"--name", "01AABBCCDDEEFF2F", "tab\there"}).err,
            "Tessik: a name cannot hold control characters\n");
  EXPECT_EQ(runToEnd({"--name", "01AABBCCDDEEFF2F", std::string(65, 'x')}).err,
            "Tessik: a name has at most 64 characters\n");
  // 0xC3 starts a two-byte UTF-8 sequence and needs a following byte from 0x80 to 0xBF, so 32 such
  // bytes in a row are not valid text and are refused with exit 2.
  EXPECT_EQ(runToEnd({"--name", "01AABBCCDDEEFF2F", std::string(32, 'x') + std::string(32, '\xC3')}).exitCode, 2);
  // "ä" plus 63 x is 64 characters in 65 bytes and is accepted, so the limit counts characters.
  EXPECT_EQ(runToEnd({"--name", "01AABBCCDDEEFF2F", "ä" + std::string(63, 'x')}).exitCode, 0);
  EXPECT_EQ(runToEnd({"--search"}).out,
            line + "\tVorlauf\n" + button + "\tä" + std::string(63, 'x') + "\n");

  // --name with no new name removes it, found by name or by code; the empty [Names] header stays.
  EXPECT_EQ(runToEnd({"--name", "Vorlauf"}).exitCode, 0);
  EXPECT_EQ(runToEnd({"--name", "01AABBCCDDEEFF2F"}).exitCode, 0);
  EXPECT_EQ(readFile(iniPath()), settings_ + "[Names]\n");
  EXPECT_EQ(runToEnd({"--search"}).out, line + "\n" + button + "\n");
  // The removed name no longer resolves, so it is refused as DEVICE with exit 2.
  EXPECT_EQ(runToEnd({"--get", "Vorlauf", "tempres"}).exitCode, 2);
}

TEST_F(ShellProperties, AlarmAndFamilySearchesListTheirDevicesOnly) {
  startBus({kThermometer, kOldThermometer, kButton}, {},
           BusProfile{.celsius = {{kThermometer, 30}}, .alarmLimits = {{kOldThermometer, {-55, 125}}}});
  const std::string thermometer = "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\n";
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err = {};
  } cases[] = {
      {{"--search", "--alarm"}, 0, thermometer},
      {{"--search", "--family", "28"}, 0, thermometer},
      {{"--search", "--family=01"}, 0, "01AABBCCDDEEFF2F\tcorrect\tDS2401, DS1990A silicon serial number\n"},
      {{"--search", "--family", "3a"}, 1, "", "Tessik: no device of family 3A on the bus\n"},
      {{"--search", "--family", "99"}, 1, "", "Tessik: no device of family 99 on the bus\n"},
  };
  // A lower-case family such as "3a" is reported upper-case; a family with no device on the bus is
  // exit 1 with nothing on standard output.
  for (const auto& c : cases) {
    const Ended ended = runToEnd(c.args);
    EXPECT_EQ(ended.exitCode, c.exitCode) << c.args[1];
    EXPECT_EQ(ended.out, c.out) << c.args[1];
    EXPECT_EQ(ended.err, c.err) << c.args[1];
  }
  // startBus again replaces the simulator and rewrites Tessik.INI; with every limit at -55 to 125
  // no device alarms.
  startBus({kThermometer, kOldThermometer, kButton}, {},
           BusProfile{.alarmLimits = {{kThermometer, {-55, 125}}, {kOldThermometer, {-55, 125}}}});
  const Ended none = runToEnd({"--search", "--alarm"});
  EXPECT_EQ(none.exitCode, 1);
  // An alarm search that finds nothing prints nothing at all and exits 1.
  EXPECT_EQ(none.out + none.err, "");
}

}  // namespace

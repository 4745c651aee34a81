// The texts of the device log, in local time.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include "DeviceLog.h"
#include "RomCode.h"

namespace {

using namespace std::chrono;

// 12:04:31.250 UTC on 16 December 2026.
const system_clock::time_point kNoon =
    sys_days{year{2026} / 12 / 16} + hours(12) + minutes(4) + seconds(31) + milliseconds(250);

// These codes are given as seven bytes, and the eighth byte in the texts below (8D, 2F, CF) is the
// one parseRomCode adds. The log has no family name for 7F, so its line says "unknown".
const RomCode kThermometer = *parseRomCode("28 EE 94 F7 27 16 01");
const RomCode kButton = *parseRomCode("01 AA BB CC DD EE FF");
const RomCode kUnknown = *parseRomCode("7F 00 00 00 00 00 01");

// Every test here formats local times, so the fixture pins the zone to UTC in SetUp and puts the
// process's TZ back in TearDown. The saved value is read when the fixture is built, which is
// before SetUp changes it.
class DeviceLogText : public ::testing::Test {
 protected:
  void SetUp() override { zone("UTC0"); }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    // tzset makes the C library reread TZ. Without it, later tests could still format times in the
    // zone this test set.
    tzset();
  }
  // Switches the process's zone for the rest of one test, and TearDown undoes it.
  void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  // An unset TZ is kept as nullopt, so TearDown unsets it again instead of setting some value.
  std::optional<std::string> saved_ =
      getenv("TZ") ? std::optional<std::string>(getenv("TZ")) : std::nullopt;
};

// A line is the local clock time to the millisecond, the event word, the code's sixteen hex digits
// and the family name, joined by two spaces; a reading's text follows after two more spaces. The
// third case is 12:04:31.250 less 12 h plus 750 ms, which carries over to 00:04:32.000.
TEST_F(DeviceLogText, LinesHaveTimeEventCodeAndFamily) {
  const struct {
    DeviceEvent event;
    const char* line;
  } cases[] = {
      {{kNoon, DeviceEventKind::Arrived, kThermometer},
       "12:04:31.250  arrived  28EE94F72716018D  DS18B20 programmable-resolution thermometer"},
      {{kNoon + milliseconds(5), DeviceEventKind::Left, kButton},
       "12:04:31.255  left  01AABBCCDDEEFF2F  DS2401, DS1990A silicon serial number"},
      {{kNoon - hours(12) + milliseconds(750), DeviceEventKind::Arrived, kUnknown},
       "00:04:32.000  arrived  7F000000000001CF  unknown"},
      {{kNoon + seconds(1), DeviceEventKind::Reading, kThermometer, "23.0625 °C"},
       "12:04:32.250  reading  28EE94F72716018D  DS18B20 programmable-resolution thermometer  "
       "23.0625 °C"},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceLogLine(c.event), c.line);
}

TEST_F(DeviceLogText, TimesAreLocal) {
  // A POSIX TZ string gives the offset west of UTC, so "CET-1" is one hour ahead and 12:04:31.250
  // UTC reads 13:04:31.250. The line's first 12 characters are that same clock text.
  zone("CET-1");
  EXPECT_EQ(LocalClockText(kNoon), "13:04:31.250");
  EXPECT_EQ(DeviceLogLine({kNoon, DeviceEventKind::Left, kThermometer}).substr(0, 12),
            "13:04:31.250");
}

TEST_F(DeviceLogText, IsoTimesCarryTheOffsetFromUtc) {
  // The ISO form carries the offset, so the same instant reads alike in any zone. "<-0330>3:30" is
  // 3 h 30 min west, turning 12:04:31.250 into 08:34:31.250 with -03:30.
  EXPECT_EQ(IsoTimeText(kNoon), "2026-12-16T12:04:31.250+00:00");
  zone("CET-1");
  EXPECT_EQ(IsoTimeText(kNoon), "2026-12-16T13:04:31.250+01:00");
  zone("<-0330>3:30");
  EXPECT_EQ(IsoTimeText(kNoon), "2026-12-16T08:34:31.250-03:30");
}

// A named device's line ends with a tab and the name.
TEST_F(DeviceLogText, NamedLinesEndWithTheName) {
  // The plain line is no CSV: the name's comma stays as it is, and a tab, not two spaces, comes
  // before it.
  EXPECT_EQ(DeviceLogLine({kNoon, DeviceEventKind::Arrived, kThermometer}, "Boiler, flow"),
            "12:04:31.250  arrived  28EE94F72716018D  DS18B20 programmable-resolution "
            "thermometer\tBoiler, flow");
}

// Builds a parasite-powered thermometer reading with fixed settings; only the kind, the value in
// ten-thousandths of a degree and the number of decimals vary. For example, -101250 with 4
// decimals prints as -10.1250.
DeviceReading thermometerRead(ReadingKind kind, int32_t tenThousandths, int decimals) {
  DeviceReading device{kThermometer};
  device.reading = {kind, tenThousandths, decimals};
  // This flag is what adds the pull-up hint to the reason of the power-on failure below.
  device.parasitePowered = true;
  device.config = ThermometerConfig{12, 20, 30};
  return device;
}

// The reading's number stands alone, its unit in the next column, the property's name in
// the last; a reading that failed gives its reason there instead. A thermometer's row is
// its temperature: the settings and power supply read with it are no measurement. A field with a comma
// or a quote is quoted; lines end in CR LF.
TEST_F(DeviceLogText, CsvHasAHeaderAndOneRowPerEvent) {
  // The two arrivals leave reading, unit and property empty. 230000 with 1 decimal prints as 23.0.
  // The last event, twelve hours after 12:04:31.250, falls on the next day in its ISO time.
  const std::vector<DeviceEvent> events{
      {kNoon, DeviceEventKind::Arrived, kThermometer},
      {kNoon + seconds(2), DeviceEventKind::Arrived, kButton},
      ReadingEvent(kNoon + seconds(3), thermometerRead(ReadingKind::Temperature, -101250, 4)),
      ReadingEvent(kNoon + seconds(4), thermometerRead(ReadingKind::PowerOnValue, 850000, 4)),
      ReadingEvent(kNoon + seconds(5), thermometerRead(ReadingKind::Temperature, 230000, 1)),
      {kNoon + hours(12), DeviceEventKind::Left, kThermometer},
  };
  // Only the thermometer is named, so the button's name column stays empty. The name's quotes are
  // doubled and the field is quoted; the button's family name is quoted for its comma.
  const std::map<RomCode, std::string> names{{kThermometer, "Boiler \"flow\""}};
  EXPECT_EQ(DeviceLogCsv(events, names),
            "time,event,ROM code,name,family,reading,unit,property\r\n"
            "2026-12-16T12:04:31.250+00:00,arrived,28EE94F72716018D,\"Boiler \"\"flow\"\"\","
            "DS18B20 programmable-resolution thermometer,,,\r\n"
            "2026-12-16T12:04:33.250+00:00,arrived,01AABBCCDDEEFF2F,,"
            "\"DS2401, DS1990A silicon serial number\",,,\r\n"
            "2026-12-16T12:04:34.250+00:00,reading,28EE94F72716018D,\"Boiler \"\"flow\"\"\","
            "DS18B20 programmable-resolution thermometer,-10.1250,°C,temperature\r\n"
            "2026-12-16T12:04:35.250+00:00,reading,28EE94F72716018D,\"Boiler \"\"flow\"\"\","
            "DS18B20 programmable-resolution thermometer,"
            "not converted (85 °C is the power-on value); parasite-powered: it may need a "
            "stronger pull-up,,temperature\r\n"
            "2026-12-16T12:04:36.250+00:00,reading,28EE94F72716018D,\"Boiler \"\"flow\"\"\","
            "DS18B20 programmable-resolution thermometer,23.0,°C,temperature\r\n"
            "2026-12-17T00:04:31.250+00:00,left,28EE94F72716018D,\"Boiler \"\"flow\"\"\","
            "DS18B20 programmable-resolution thermometer,,,\r\n");
  // With no events the CSV is the header line alone, and the names map may be left out.
  EXPECT_EQ(DeviceLogCsv({}), "time,event,ROM code,name,family,reading,unit,property\r\n");
}

// In °F or K the number, the unit column and the temperatures a failure names agree; the
// battery monitor's temperature too, and its volts stay volts.
TEST_F(DeviceLogText, CsvSaysTheUnitItsTemperaturesAreIn) {
  DeviceReading monitor{*parseRomCode("26 E1 07 6C 01 00 00")};
  // The summary text lists VAD, but only temperature and VDD are values, and only values become
  // rows, so the monitor gives two rows per unit.
  monitor.family = FamilyReading{"21.50 °C, VDD 5.02 V, VAD 2.37 V", {{"temperature", "21.5", {}}, {"VDD", "5.02", {}}}, {}};
  const std::vector<DeviceEvent> events{
      ReadingEvent(kNoon, thermometerRead(ReadingKind::Temperature, -101250, 4)),
      ReadingEvent(kNoon, thermometerRead(ReadingKind::PowerOnValue, 850000, 4)),
      ReadingEvent(kNoon, monitor),
  };
  // The name column stays empty because no names are passed in.
  const std::string thermometer = "2026-12-16T12:04:31.250+00:00,reading,28EE94F72716018D,,"
                                  "DS18B20 programmable-resolution thermometer,";
  const std::string battery =
      "2026-12-16T12:04:31.250+00:00,reading," + RomCodeText(monitor.code) + ",,DS2438 smart battery monitor,";
  // Worked conversions: -10.125 °C × 1.8 + 32 = 13.775 °F and -10.125 + 273.15 = 263.025 K, both
  // kept at four decimals. The power-on 85 °C in the reason becomes 185 °F or 358.15 K. The
  // monitor's 21.5 °C gives 70.7 °F and 294.65 K, and VDD stays 5.02 V.
  const struct {
    TemperatureUnit unit;
    std::vector<std::string> rows;
  } cases[] = {
      {TemperatureUnit::Scale::Fahrenheit,
       {thermometer + "13.7750,°F,temperature",
        thermometer + "not converted (185 °F is the power-on value); parasite-powered: it may need a stronger "
                      "pull-up,,temperature",
        battery + "70.7,°F,temperature", battery + "5.02,V,VDD"}},
      {TemperatureUnit::Scale::Kelvin,
       {thermometer + "263.0250,K,temperature",
        thermometer + "not converted (358.15 K is the power-on value); parasite-powered: it may need a stronger "
                      "pull-up,,temperature",
        battery + "294.65,K,temperature", battery + "5.02,V,VDD"}},
  };
  for (const auto& c : cases) {
    std::string expected = "time,event,ROM code,name,family,reading,unit,property\r\n";
    for (const std::string& row : c.rows) expected += row + "\r\n";
    EXPECT_EQ(DeviceLogCsv(events, {}, c.unit), expected) << c.unit.letter();
  }
}

// Only the family reading is set, so the CSV rows come from its list of values.
DeviceReading familyRead(const char* code, FamilyReading reading) {
  DeviceReading device{*parseRomCode(code)};
  device.family = std::move(reading);
  return device;
}

// The other families' readings have a row a value, each with its unit; a value that
// failed gives its reason, a reading that failed whole has one row without a property.
TEST_F(DeviceLogText, CsvHasARowForEachValueOfAReading) {
  // Volts carry V and temperature °C, while counters and PIO states have no unit. A failed value
  // puts its reason in the reading column, and a reading that failed whole (the last case) gives
  // one row with empty unit and property.
  const struct {
    DeviceReading device;
    std::vector<std::string> rows;  // family, reading, unit, property
  } cases[] = {
      {familyRead("20 5A 31 C7 00 00 00",
                  {"A 1.500 V, B 0.000 V, C 5.100 V, D 2.500 V",
                   {{"volt.A", "1.500", {}}, {"volt.B", "0.000", {}}, {"volt.C", "5.100", {}},
                    {"volt.D", "2.500", {}}},
                   {}}),
       {"DS2450 quad A/D converter,1.500,V,volt.A", "DS2450 quad A/D converter,0.000,V,volt.B",
        "DS2450 quad A/D converter,5.100,V,volt.C", "DS2450 quad A/D converter,2.500,V,volt.D"}},
      {familyRead("26 E1 07 6C 01 00 00",
                  {"21.50 °C, VDD 5.02 V, VAD 2.37 V",
                   {{"temperature", "21.5", {}}, {"VDD", "5.02", {}}, {"VAD", "2.37", {}},
                    {"humidity", {}, "no humidity without a supply"}},
                   {}}),
       {"DS2438 smart battery monitor,21.5,°C,temperature", "DS2438 smart battery monitor,5.02,V,VDD",
        "DS2438 smart battery monitor,2.37,V,VAD",
        "DS2438 smart battery monitor,no humidity without a supply,,humidity"}},
      {familyRead("1D 2A 9F 05 00 00 00",
                  {"A 1234, B 5", {{"counter.A", "1234", {}}, {"counter.B", "5", {}}}, {}}),
       {"DS2423 4 kbit RAM with counters,1234,,counter.A", "DS2423 4 kbit RAM with counters,5,,counter.B"}},
      {familyRead("3A 51 7C 21 00 00 00",
                  {"A on (low), B off (high)",
                   {{"PIO.A", "1", {}}, {"PIO.B", "0", {}}, {"sensed.A", "0", {}}, {"sensed.B", "1", {}}},
                   {}}),
       {"DS2413 dual-channel addressable switch,1,,PIO.A", "DS2413 dual-channel addressable switch,0,,PIO.B",
        "DS2413 dual-channel addressable switch,0,,sensed.A", "DS2413 dual-channel addressable switch,1,,sensed.B"}},
      {familyRead("3A 51 7C 21 00 00 00", {{}, {}, "CRC wrong"}),
       {"DS2413 dual-channel addressable switch,CRC wrong,,"}},
  };
  for (const auto& c : cases) {
    const std::string code = RomCodeText(c.device.code);
    std::string expected = "time,event,ROM code,name,family,reading,unit,property\r\n";
    // Every row of a case shares the time, event and code, and its name column is empty.
    for (const std::string& row : c.rows) expected += "2026-12-16T12:04:31.250+00:00,reading," + code + ",," + row + "\r\n";
    EXPECT_EQ(DeviceLogCsv({ReadingEvent(kNoon, c.device)}), expected) << code;
  }
}

}  // namespace

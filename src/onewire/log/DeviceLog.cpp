/*
 * Builds the device log's texts from events. Times come from the system clock as local time with
 * milliseconds, one line per event for display, and a CSV in which each event becomes one row per
 * value it logged. A thermometer's values are cut to its temperature first, then passed through
 * TemperatureValues for the chosen unit and given their unit column. Fields with commas, quotes or
 * line ends are quoted.
 */
#include "DeviceLog.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "DeviceProperties.h"
#include "FamilyTable.h"
#include "RomCodeDecoder.h"
#include "TemperatureValues.h"
#include "Thermometers.h"

namespace {

using std::chrono::system_clock;

// The local broken-down time and the milliseconds of the second.
std::tm localTime(system_clock::time_point time, int& milliseconds) {
  // floor rather than truncation keeps times before the epoch rounding down, so the milliseconds
  // below always come out 0 to 999.
  const auto sinceEpoch = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  milliseconds = static_cast<int>((sinceEpoch - seconds).count());
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  // localtime_r fills the caller's struct instead of a shared one, and uses the local time zone.
  localtime_r(&whole, &local);
  return local;
}

std::string formatted(system_clock::time_point time, const char* format) {
  int milliseconds = 0;
  const std::tm local = localTime(time, milliseconds);
  char text[64];
  // The length strftime returns bounds the copy, so only the formatted characters are taken from
  // the buffer.
  const size_t length = std::strftime(text, sizeof text, format, &local);
  char fraction[8];
  // Three digits with leading zeros: 5 ms gives ".005", never ".5".
  std::snprintf(fraction, sizeof fraction, ".%03d", milliseconds);
  return std::string(text, length) + fraction;
}

// "+01:00" for a local time an hour ahead of UTC.
std::string utcOffset(const std::tm& local) {
  // tm_gmtoff is seconds east of UTC. For 3600 this gives 60 minutes, "+01:00"; for -16200 it
  // gives -270, "-04:30". labs keeps the sign out of the digits.
  const long minutes = local.tm_gmtoff / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", minutes < 0 ? '-' : '+', std::labs(minutes) / 60,
                std::labs(minutes) % 60);
  return text;
}

// The values a reading's rows carry: all of a family reading's; of a thermometer's only
// the temperature, as in its log line: the resolution, limits and power supply read with
// it are its settings, not what it measured.
std::vector<PropertyValue> loggedValues(const DeviceEvent& event) {
  // The first byte of the ROM code is the family; other families keep every value.
  if (!IsThermometerFamily(event.code[0])) return event.values;
  std::vector<PropertyValue> values;
  for (const PropertyValue& value : event.values)
    if (value.name == "temperature") values.push_back(value);
  return values;
}

struct ReadingColumns {
  std::string reading;  // the number, or why there is none
  std::string unit;
  std::string property;
};

// A row a value; one row, without a property, for an event without values.
std::vector<ReadingColumns> readingRows(const DeviceEvent& event, const TemperatureValues& shown) {
  const std::vector<PropertyValue> values = shown.shown(event.code[0], loggedValues(event));
  // An event without values, such as an arrival, gets a single row with the event's reading text
  // in the number column and blank unit and property.
  if (values.empty()) return {{shown.unit().inText(event.reading), {}, {}}};
  std::vector<ReadingColumns> rows;
  for (const PropertyValue& value : values) {
    // A failed value puts its error text in the number's place and leaves the unit blank.
    if (!value.ok()) rows.push_back({value.error, {}, value.name});
    else rows.push_back({value.text, shown.unitOf(event.code[0], value.name), value.name});
  }
  return rows;
}

std::string csvField(const std::string& text) {
  // Only fields holding a comma, quote, CR or LF are quoted, and each quote inside is doubled: a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

}  // namespace

const char* DeviceEventText(DeviceEventKind kind) {
  switch (kind) {
    case DeviceEventKind::Arrived: return "arrived";
    case DeviceEventKind::Left: return "left";
    case DeviceEventKind::Alarm: return "alarm";
    case DeviceEventKind::Reading: break;
  }
  return "reading";
}

std::string LocalClockText(system_clock::time_point time) { return formatted(time, "%H:%M:%S"); }

std::string IsoTimeText(system_clock::time_point time) {
  int milliseconds = 0;
  return formatted(time, "%Y-%m-%dT%H:%M:%S") + utcOffset(localTime(time, milliseconds));
}

DeviceEvent ReadingEvent(system_clock::time_point time, const DeviceReading& device) {
  return {time, DeviceEventKind::Reading, device.code, DeviceReadingText(device),
          ReadingProperties(device)};
}

std::string DeviceLogLine(const DeviceEvent& event, const std::string& name, TemperatureUnit unit) {
  // The reading is appended only when the event has one, and the name only when given, after a
  // tab.
  return LocalClockText(event.time) + "  " + DeviceEventText(event.kind) + "  " +
         RomCodeText(event.code) + "  " + FamilyName(event.code[0]) +
         (event.reading.empty() ? "" : "  " + unit.inText(event.reading)) + (name.empty() ? "" : "\t" + name);
}

std::string DeviceLogCsv(const std::vector<DeviceEvent>& events, const std::map<RomCode, std::string>& names,
                         TemperatureUnit unit) {
  const TemperatureValues shown(unit);
  std::string csv = "time,event,ROM code,name,family,reading,unit,property\r\n";
  for (const DeviceEvent& event : events) {
    const auto named = names.find(event.code);
    // The first five columns are built once per event and repeated at the start of each of its
    // rows.
    const std::string device = IsoTimeText(event.time) + "," + DeviceEventText(event.kind) + "," +
                               RomCodeText(event.code) + "," +
                               csvField(named == names.end() ? "" : named->second) + "," +
                               csvField(FamilyName(event.code[0])) + ",";
    for (const ReadingColumns& row : readingRows(event, shown))
      csv += device + csvField(row.reading) + "," + csvField(row.unit) + "," + csvField(row.property) + "\r\n";
  }
  return csv;
}

#include "DeviceLog.h"

#include <cstdio>
#include <ctime>

#include "FamilyTable.h"
#include "RomCodeDecoder.h"

namespace {

using std::chrono::system_clock;

// The local broken-down time and the milliseconds of the second.
std::tm localTime(system_clock::time_point time, int& milliseconds) {
  const auto sinceEpoch = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  milliseconds = static_cast<int>((sinceEpoch - seconds).count());
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&whole, &local);
  return local;
}

std::string formatted(system_clock::time_point time, const char* format) {
  int milliseconds = 0;
  const std::tm local = localTime(time, milliseconds);
  char text[64];
  const size_t length = std::strftime(text, sizeof text, format, &local);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", milliseconds);
  return std::string(text, length) + fraction;
}

std::string csvField(const std::string& text) {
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
    case DeviceEventKind::Reading: break;
  }
  return "reading";
}

std::string LocalClockText(system_clock::time_point time) { return formatted(time, "%H:%M:%S"); }

std::string DeviceLogLine(const DeviceEvent& event) {
  return LocalClockText(event.time) + "  " + DeviceEventText(event.kind) + "  " +
         RomCodeText(event.code) + "  " + FamilyName(event.code[0]) +
         (event.reading.empty() ? "" : "  " + event.reading);
}

std::string DeviceLogCsv(const std::vector<DeviceEvent>& events) {
  std::string csv = "time,event,ROM code,family,reading\r\n";
  for (const DeviceEvent& event : events) {
    csv += csvField(formatted(event.time, "%Y-%m-%d %H:%M:%S")) + "," +
           DeviceEventText(event.kind) + "," + RomCodeText(event.code) + "," +
           csvField(FamilyName(event.code[0])) + "," + csvField(event.reading) + "\r\n";
  }
  return csv;
}

#pragma once
// The texts of the device log: one line per event for the screen and the shell, and
// the whole log as CSV for saving.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "DeviceReading.h"
#include "DeviceWatcher.h"
#include "TemperatureUnit.h"

// "arrived", "left", "reading" or "alarm".
const char* DeviceEventText(DeviceEventKind kind);

// "12:04:31.250" in local time.
std::string LocalClockText(std::chrono::system_clock::time_point time);

// "2026-12-17T04:42:47.866+01:00": ISO 8601 in local time with milliseconds and the
// offset from UTC.
std::string IsoTimeText(std::chrono::system_clock::time_point time);

// A Reading event for what a bus read gave one thermometer: its text and its properties.
DeviceEvent ReadingEvent(std::chrono::system_clock::time_point time, const DeviceReading& device);

// "12:04:31.250  arrived  28EE94F72716018D  DS18B20 programmable-resolution thermometer":
// local time, event, ROM code, family name, two blanks between them; a reading adds
// its text: "12:04:32.010  reading  28EE94F72716018D  DS18B20 ...  23.0625 °C". A named
// device's line ends with a tab and the name. The reading's temperatures are in `unit`.
std::string DeviceLogLine(const DeviceEvent& event, const std::string& name = {}, TemperatureUnit unit = {});

// A header row "time,event,ROM code,name,family,reading,unit,property", CRLF line ends
// and RFC 4180 quoting. An arrival or departure has one row, its last three columns
// empty; a reading has a row a value it measured (a thermometer's temperature; a DS2450's
// volt.A to volt.D ...): the number alone ("23.0625"), its unit ("°C") and the property's
// name ("temperature"), or a value's failure in the number's place. A reading that gave
// no value at all has one row with its reason and no property. The time is IsoTimeText's,
// so a log across midnight stays in order. Temperatures are in `unit`, which their unit
// column names ("°F").
std::string DeviceLogCsv(const std::vector<DeviceEvent>& events,
                         const std::map<RomCode, std::string>& names = {}, TemperatureUnit unit = {});

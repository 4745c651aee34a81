#pragma once
// The texts of the device log: one line per event for the screen and the shell, and
// the whole log as CSV for saving.

#include <chrono>
#include <string>
#include <vector>

#include "DeviceWatcher.h"

// "arrived", "left" or "reading".
const char* DeviceEventText(DeviceEventKind kind);

// "12:04:31.250" in local time.
std::string LocalClockText(std::chrono::system_clock::time_point time);

// "12:04:31.250  arrived  28EE94F72716018D  DS18B20 programmable-resolution thermometer":
// local time, event, ROM code, family name, two blanks between them; a reading adds
// its text: "12:04:32.010  reading  28EE94F72716018D  DS18B20 ...  23.0625 °C".
std::string DeviceLogLine(const DeviceEvent& event);

// A header row "time,event,ROM code,family,reading", then one row per event, CRLF line ends
// and RFC 4180 quoting. The time column holds the local date and time,
// "2026-12-16 12:04:31.250", so a log across midnight stays in order.
std::string DeviceLogCsv(const std::vector<DeviceEvent>& events);

#pragma once
// The JSON Lines of the shell modes (--json): one compact object a line, UTF-8, numbers
// as JSON numbers. Every object has `code` (16 hex), `crc` ("correct"/"wrong"),
// `family` (2 hex), `description` (the family's text) and `name` when the device has
// one; then its readings under their property names. Those that failed are in `errors`,
// each property with its reason, and `error` says each reason once after the names it
// applies to ("volt.A, volt.B: ..."). A watch's events add `time` (ISO 8601) and `event`.
// Given a unit (the shell's --units), an object with a temperature says it in `unit`
// ("°F"); the values are then in it already.

#include <optional>
#include <string>
#include <vector>

#include "DeviceWatcher.h"
#include "PropertyValue.h"
#include "RomCodeDecoder.h"

// For --search and --get.
std::string DeviceJsonLine(const RomCode& code, bool crcCorrect, const std::optional<std::string>& name,
                           const std::vector<PropertyValue>& values = {},
                           const std::optional<std::string>& unit = std::nullopt);

// For --watch.
std::string EventJsonLine(const DeviceEvent& event, const std::optional<std::string>& name,
                          const std::optional<std::string>& unit = std::nullopt);

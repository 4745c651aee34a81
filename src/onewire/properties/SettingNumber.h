#pragma once
// The one reading of a value given to a property setting (--set, and the panels through
// DeviceProperties): what the check accepts is exactly what the write converts.

#include <optional>
#include <string_view>

// A whole number: decimal digits with an optional sign ("-5", "+12"), or 0x and hex
// digits ("0x0A", a mask). nullopt for anything else, a sign after 0x included, or a
// value beyond int.
std::optional<int> ParseSettingNumber(std::string_view text);

/*
 * Holds, as compile-time tables, the properties each 1-Wire family code offers, and answers
 * lookups by family and by name. Property lists are built from shared constants and small
 * constexpr makers, so families with the same kind of device share one array, and kRows maps each
 * family code to a span of it. A static_assert proves the rows strictly ascend, which the binary
 * search in FamilyPropertiesOf relies on. FindFamilyProperty and FamilyPropertyNames both go
 * through that search, so a family missing from kRows has no properties, matches no name and lists
 * as "none".
 */
#include "FamilyProperties.h"

#include <algorithm>
#include <iterator>

namespace {

// Degrees Celsius: what the thermometers' alarm registers hold, one signed byte each,
// and the range the datasheets give for their measurement.
constexpr int kLowestCelsius = -55;
constexpr int kHighestCelsius = 125;

// Read-only, so its 0 to 0 range is never a setting's limit.
constexpr FamilyProperty kTemperature{"temperature", true, false, PropertyType::Number, "°C", 0, 0,
                                      "temperature"};
// Writable, with 9 to 12 as the values a setting may take; the half-degree family's array leaves
// it out.
constexpr FamilyProperty kTempres{"tempres", true, true, PropertyType::Integer, "bits", 9, 12,
                                  "resolution"};
// Both alarm limits share the -55 to 125 range, so a setting outside it fails before anything is
// written.
constexpr FamilyProperty kTemplow{"templow", true, true, PropertyType::Integer, "°C",
                                  kLowestCelsius, kHighestCelsius, "alarm limit, low"};
constexpr FamilyProperty kTemphigh{"temphigh", true, true, PropertyType::Integer, "°C",
                                   kLowestCelsius, kHighestCelsius, "alarm limit, high"};
// A read-only Number whose unit is exactly "°C", which is all TemperatureValues checks, so every
// property made here is shown and converted as a temperature.
constexpr FamilyProperty temperatureAt(const char* name, const char* meaning) {
  return {name, true, false, PropertyType::Number, "°C", 0, 0, meaning};
}
constexpr FamilyProperty kFasttemp = temperatureAt("fasttemp", "temperature, converted at 9 bits");
constexpr FamilyProperty kLatesttemp =
    temperatureAt("latesttemp", "temperature of the last conversion, without converting");
// An Integer with an empty unit, so no unit conversion ever touches it.
constexpr FamilyProperty kPower{"power", true, false, PropertyType::Integer, "", 0, 0,
                                "power supply: 1 external, 0 parasite"};

// Switches: 1 on (the transistor conducts), sensed 1 high; a latch is only ever reset.
constexpr FamilyProperty pio(const char* name) {
  // The 0 to 1 range is the only check on a channel's setting.
  return {name, true, true, PropertyType::Integer, "", 0, 1, "switch: 1 on (conducting), 0 off"};
}
constexpr FamilyProperty sensed(const char* name) {
  // Read-only: a pin's level can be read but never set.
  return {name, true, false, PropertyType::Integer, "", 0, 0, "level at the pin: 1 high, 0 low"};
}
constexpr FamilyProperty latch(const char* name) {
  // Writable, but the range 0 to 0 admits only 0, which matches a latch that can only be reset.
  return {name, true, true, PropertyType::Integer, "", 0, 0, "activity latch: 1 after an edge; set 0 to reset all"};
}

constexpr FamilyProperty kDualSwitch[] = {pio("PIO.A"), pio("PIO.B"), sensed("sensed.A"), sensed("sensed.B")};
// PIO.BYTE sets all eight channels at once, with bit n for channel n, so 0x05 turns on channels 0
// and 2 and turns off the rest.
constexpr FamilyProperty kEightChannelSwitch[] = {
    pio("PIO.0"), pio("PIO.1"), pio("PIO.2"), pio("PIO.3"), pio("PIO.4"), pio("PIO.5"), pio("PIO.6"), pio("PIO.7"),
    {"PIO.BYTE", true, true, PropertyType::Integer, "", 0, 255, "switches, channel 0 in bit 0"},
    sensed("sensed.0"), sensed("sensed.1"), sensed("sensed.2"), sensed("sensed.3"),
    sensed("sensed.4"), sensed("sensed.5"), sensed("sensed.6"), sensed("sensed.7"),
    {"sensed.BYTE", true, false, PropertyType::Integer, "", 0, 0, "levels, channel 0 in bit 0"},
    latch("latch.0"), latch("latch.1"), latch("latch.2"), latch("latch.3"),
    latch("latch.4"), latch("latch.5"), latch("latch.6"), latch("latch.7"),
    {"latch.BYTE", true, true, PropertyType::Integer, "", 0, 0, "activity latches; set 0 to reset them"},
};
// One read-only Text value, so its JSON type is a string.
constexpr FamilyProperty kMemory[] = {
    {"memory", true, false, PropertyType::Text, "", 0, 0, "the whole data memory, as hex (write it with --write)"}};
// Both counters are read-only Integers.
constexpr FamilyProperty kCounter[] = {
    {"counter.A", true, false, PropertyType::Integer, "", 0, 0, "pulses counted at input A (page 14)"},
    {"counter.B", true, false, PropertyType::Integer, "", 0, 0, "pulses counted at input B (page 15)"}};
// Reuses kTemperature, so this family's temperature follows the chosen unit while the voltages and
// humidity keep their own units.
constexpr FamilyProperty kBatteryMonitor[] = {
    kTemperature,
    {"VDD", true, false, PropertyType::Number, "V", 0, 0, "supply voltage"},
    {"VAD", true, false, PropertyType::Number, "V", 0, 0, "voltage at the A/D input"},
    {"humidity", true, false, PropertyType::Number, "%", 0, 0, "relative humidity of an HIH-4000 on VAD"}};
// Each of the four inputs gets the same read-only volt property under its own name.
constexpr FamilyProperty volt(const char* name) {
  return {name, true, false, PropertyType::Number, "V", 0, 0, "voltage at the input, 16 bits on the 5.12 V range"};
}
constexpr FamilyProperty kAdConverter[] = {volt("volt.A"), volt("volt.B"), volt("volt.C"), volt("volt.D")};

// Family 10 measures in halves of a degree refined by its counts: no resolution to set.
constexpr FamilyProperty kHalfDegreeThermometer[] = {kTemperature, kTemplow, kTemphigh, kPower, kLatesttemp};
// The order here is the order --get lists, with the plain temperature first and the conversions at
// fixed resolutions after it.
constexpr FamilyProperty kThermometer[] = {
    kTemperature, kTempres, kTemplow, kTemphigh, kPower,
    temperatureAt("temperature9", "temperature, converted at 9 bits"),
    temperatureAt("temperature10", "temperature, converted at 10 bits"),
    temperatureAt("temperature11", "temperature, converted at 11 bits"),
    temperatureAt("temperature12", "temperature, converted at 12 bits"),
    kFasttemp, kLatesttemp};

// The span only views a static array, so several rows can point at one list and nothing is copied.
struct FamilyRow {
  uint8_t family;
  std::span<const FamilyProperty> properties;
};

// In ascending order of the family code.
constexpr FamilyRow kRows[] = {
    {0x06, kMemory},          // DS1993
    {0x08, kMemory},          // DS1992
    {0x09, kMemory},          // DS2502 (read only)
    {0x0A, kMemory},          // DS1995
    {0x0B, kMemory},          // DS2505 (read only)
    {0x0C, kMemory},          // DS1996
    {0x10, kHalfDegreeThermometer},
    {0x11, kMemory},          // DS2501 (read only)
    {0x12, kDualSwitch},      // DS2406
    {0x14, kMemory},          // DS2430A
    {0x1D, kCounter},         // DS2423
    {0x20, kAdConverter},     // DS2450
    {0x22, kThermometer},
    {0x23, kMemory},          // DS2433
    {0x26, kBatteryMonitor},  // DS2438
    {0x28, kThermometer},
    {0x29, kEightChannelSwitch},  // DS2408
    {0x2D, kMemory},          // DS2431
    {0x3A, kDualSwitch},      // DS2413
    {0x3B, kThermometer},
    {0x42, kThermometer},
    {0x43, kMemory},          // DS28EC20
    {0x85, kDualSwitch},      // DS2413 clones
    {0x89, kMemory},          // DS2502-UNW (read only)
    {0x91, kMemory},          // DS2501-UNW (read only)
};

// adjacent_find with >= stops at any pair that is not strictly ascending, so a duplicate or a row
// out of order fails the build instead of breaking lower_bound.
static_assert(std::adjacent_find(std::begin(kRows), std::end(kRows),
                                 [](const FamilyRow& a, const FamilyRow& b) {
                                   return a.family >= b.family;
                                 }) == std::end(kRows));

}  // namespace

// lower_bound returns the first row whose family is not below the one asked for. Asking for 0x27
// lands on the 0x28 row, and the mismatch check then gives an empty span.
std::span<const FamilyProperty> FamilyPropertiesOf(uint8_t family) {
  const auto row = std::lower_bound(std::begin(kRows), std::end(kRows), family,
                                    [](const FamilyRow& r, uint8_t f) { return r.family < f; });
  if (row == std::end(kRows) || row->family != family) return {};
  return row->properties;
}

// A linear scan with exact, case-sensitive comparison, so "PIO.a" finds nothing. The pointer
// points into a static table and stays valid for the whole run.
const FamilyProperty* FindFamilyProperty(uint8_t family, std::string_view name) {
  for (const FamilyProperty& property : FamilyPropertiesOf(family))
    if (name == property.name) return &property;
  return nullptr;
}

// Joins the names with ", ". Family 0x12 gives "PIO.A, PIO.B, sensed.A, sensed.B", and a family
// with no row gives "none".
std::string FamilyPropertyNames(uint8_t family) {
  std::string names;
  for (const FamilyProperty& property : FamilyPropertiesOf(family))
    names += (names.empty() ? "" : ", ") + std::string(property.name);
  return names.empty() ? "none" : names;
}

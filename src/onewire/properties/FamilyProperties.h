#pragma once
// The one table from a family code to the properties its devices have, named as the
// 1-Wire file-system server names them (`temperature`, `tempres`, `templow`, ...), so
// that the shell's --get/--set, the JSON keys and the Devices window agree.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class PropertyType {
  Integer,  // a whole number: 12, -55, 1
  Number,   // a decimal number: 23.0625
  Text,     // anything else, as a JSON string
};

struct FamilyProperty {
  const char* name;  // "temperature"
  bool readable;
  bool writable;
  PropertyType type;  // also its JSON type
  const char* unit;   // "°C", or "" for none
  // The values --set takes, for a writable Integer or Number.
  int minimum = 0;
  int maximum = 0;
  // What it is, for the messages and the manual: "alarm limit, high".
  const char* meaning = "";
};

// The properties of a family in the order --get lists them; empty for a family that has none.
std::span<const FamilyProperty> FamilyPropertiesOf(uint8_t family);

// nullptr when the family has no property of that name (names are compared exactly).
const FamilyProperty* FindFamilyProperty(uint8_t family, std::string_view name);

// "temperature, tempres, templow, temphigh, power", or "none".
std::string FamilyPropertyNames(uint8_t family);

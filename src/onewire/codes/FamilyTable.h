#pragma once
// The common 1-Wire family codes (the first byte of a ROM code on the bus),
// by part number and function.

#include <cstdint>
#include <string>

struct FamilyEntry {
  uint8_t code;
  const char* parts;     // "DS18B20"
  const char* function;  // "programmable-resolution thermometer"
};

// nullptr for a family the table does not know.
const FamilyEntry* FindFamily(uint8_t code);

// "DS18B20 programmable-resolution thermometer", or "unknown".
std::string FamilyName(uint8_t code);

// "family 28: DS18B20 programmable-resolution thermometer", or "family 7F: unknown".
std::string FamilyText(uint8_t code);

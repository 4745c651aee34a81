#pragma once
// A property's value as owserver writes it: numbers right-aligned in 12 characters with
// at most 6 significant digits (no padding with the trim flag), yes/no as "1" or "0",
// temperatures in the scale the flags ask, memory as its raw bytes. The values
// themselves are PropertyValue's texts, as --get prints them.

#include <cstdint>
#include <optional>
#include <string>

#include "FamilyProperties.h"
#include "OwMessage.h"
#include "PropertyValue.h"

// owserver's letters for them, as /structure lists them.
enum class OwValueType : char {
  Temperature = 't',
  Float = 'f',
  Unsigned = 'u',
  YesNo = 'y',
  Text = 'a',
  Binary = 'b',
};

OwValueType OwTypeOf(const FamilyProperty& property);

// The reply's bytes for `text` (a PropertyValue's).
std::string OwValueText(const std::string& text, OwValueType type, uint32_t flags);

// A written value in the flags' scale as the °C --set takes, for a temperature; the value
// as it came otherwise, without surrounding blanks and NULs. nullopt: no number.
std::optional<std::string> OwWrittenValue(const std::string& data, OwValueType type, uint32_t flags);

// "t,000000,000001,ro,000012,v,": type, index, elements, access, size and how it changes.
std::string OwStructureText(uint8_t family, const FamilyProperty& property);

/*
 * Converts property values between their stored text and what owserver clients send and receive.
 * OwTypeOf sorts a family property into a value type, which drives OwValueText when a stored value
 * is formatted for a request's flags, OwWrittenValue when client data is written, and
 * OwStructureText when a structure entry is read.
 */
#include "OwValueText.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "MemoryLayout.h"
#include "TemperatureUnit.h"

namespace {

constexpr int kNumberWidth = 12;

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The flags' scale as the one conversion knows it.
TemperatureUnit unitOf(uint32_t flags) {
  switch (ow::ScaleOf(flags)) {
    case ow::TemperatureScale::Celsius: return TemperatureUnit::Scale::Celsius;
    case ow::TemperatureScale::Fahrenheit: return TemperatureUnit::Scale::Fahrenheit;
    case ow::TemperatureScale::Kelvin: return TemperatureUnit::Scale::Kelvin;
    case ow::TemperatureScale::Rankine: return TemperatureUnit::Scale::Rankine;
  }
  // Celsius for a scale value outside the four.
  return TemperatureUnit::Scale::Celsius;
}

std::string printed(const char* format, int width, auto value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, width, value);
  return buffer;
}

std::optional<double> numberIn(const std::string& text) {
  try {
    size_t used = 0;
    const double value = std::stod(text, &used);
    // The whole text must be a finite number: "23.5x", "inf" and "" give nullopt; stod itself
    // skips leading whitespace.
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string bytesOfHex(const std::string& hex) {
  std::string bytes;
  // Pairs of hex digits become bytes; an odd last digit is dropped, so "0A1" gives one byte.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string trimmed(const std::string& text) {
  // Built with an explicit length so the set includes NUL, where a plain literal would end; text
  // made only of these characters gives an empty string.
  const size_t first = text.find_first_not_of(std::string(" \t\r\n\0", 5));
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(std::string(" \t\r\n\0", 5));
  return text.substr(first, last - first + 1);
}

}  // namespace

// The yes/no ones are the switches' channels and the power supply; a whole byte of
// channels and the counters are numbers.
OwValueType OwTypeOf(const FamilyProperty& property) {
  const std::string_view name = property.name;
  // A °C unit makes a temperature whatever the stored type; among integers "PIO.A" is yes/no and
  // "PIO.BYTE" unsigned.
  if (std::string_view(property.unit) == "°C") return OwValueType::Temperature;
  switch (property.type) {
    case PropertyType::Number: return OwValueType::Float;
    case PropertyType::Text: return name == "memory" ? OwValueType::Binary : OwValueType::Text;
    case PropertyType::Integer: break;
  }
  const bool channel = (startsWith(name, "PIO.") || startsWith(name, "sensed.") || startsWith(name, "latch.")) &&
                       !name.ends_with(".BYTE");
  return channel || name == "power" ? OwValueType::YesNo : OwValueType::Unsigned;
}

std::string OwValueText(const std::string& text, OwValueType type, uint32_t flags) {
  // "23.5" as a temperature under Fahrenheit flags becomes 74.3 and prints "        74.3", twelve
  // wide, or just "74.3" with the trim flag; text that is not a number comes back unchanged.
  const int width = flags & ow::kTrimFlag ? 0 : kNumberWidth;
  switch (type) {
    case OwValueType::Temperature:
    case OwValueType::Float: {
      auto value = numberIn(text);
      if (!value) return text;
      if (type == OwValueType::Temperature) value = unitOf(flags).fromCelsius(*value);
      return printed("%*G", width, *value);
    }
    case OwValueType::Unsigned: {
      const auto value = numberIn(text);
      // The cast cuts the value to a whole number toward zero.
      return value ? printed("%*lld", width, static_cast<long long>(*value)) : text;
    }
    case OwValueType::Binary: return bytesOfHex(text);
    case OwValueType::YesNo:
    case OwValueType::Text: return text;
  }
  return text;
}

std::optional<std::string> OwWrittenValue(const std::string& data, OwValueType type, uint32_t flags) {
  const std::string value = trimmed(data);
  if (type != OwValueType::Temperature) return value;
  const auto number = numberIn(value);
  if (!number) return std::nullopt;
  // Temperatures arrive in the client's scale and are stored as rounded whole Celsius: "77" under
  // Fahrenheit becomes "25".
  return std::to_string(std::lround(unitOf(flags).toCelsius(*number)));
}

std::string OwStructureText(uint8_t family, const FamilyProperty& property) {
  const OwValueType type = OwTypeOf(property);
  size_t size = kNumberWidth;
  // Twelve wide for numbers and text, 1 for yes/no, and for binary the family's memory size, 0
  // when it has no layout.
  if (type == OwValueType::YesNo) size = 1;
  if (type == OwValueType::Binary) {
    const MemoryLayout* layout = FindMemoryLayout(family);
    size = layout ? layout->size : 0;
  }
  const char* access = property.writable ? "rw" : "ro";
  const char change = property.writable && type != OwValueType::YesNo ? 's' : 'v';
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%c,000000,000001,%s,%06zu,%c,", static_cast<char>(type), access, size, change);
  return buffer;
}

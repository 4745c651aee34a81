#pragma once
// The scale temperatures are shown and entered in: °C, °F or K, and owserver's Rankine for
// its clients. Every value is kept in °C; this is the one conversion, where a value is
// shown or taken.

#include <optional>
#include <string>
#include <string_view>

class TemperatureUnit {
 public:
  enum class Scale { Celsius, Fahrenheit, Kelvin, Rankine };

  constexpr TemperatureUnit(Scale scale = Scale::Celsius) : scale_(scale) {}

  // "C", "F" or "K", either case, as --units and [Devices] Units= take them; nullopt for
  // anything else.
  static std::optional<TemperatureUnit> parse(std::string_view letter);

  Scale scale() const { return scale_; }
  bool celsius() const { return scale_ == Scale::Celsius; }
  char letter() const;          // 'C', 'F', 'K', 'R'
  std::string symbol() const;   // "°C", "°F", "K", "°R"

  double fromCelsius(double celsius) const;
  double toCelsius(double value) const;
  // A difference of temperatures, such as a resolution's step: 0.0625 °C is 0.1125 °F.
  double differenceFromCelsius(double celsius) const;

  // A bare °C value as text ("23.0625", "-55") in this unit with as many decimals as it
  // had, more where the conversion needs them: "73.5125", "-67"; 26 is "78.8" °F and
  // "299.15" K. Text that is no number comes back as it was.
  std::string valueText(const std::string& celsiusText) const;
  // Every "<number> °C" of a text in this unit: "23.0625 °C" is "73.5125 °F", and "the
  // low alarm limit (80 °C) is above the high one (75 °C)" names both in °F.
  std::string inText(const std::string& text) const;

  // The whole °C nearest `value` (in this unit) within [lowest, highest]: what a device
  // that keeps whole degrees in a byte can hold. 77.9 °F is 26, 300 °F is `highest`.
  int nearestWholeCelsius(double value, int lowest, int highest) const;

  bool operator==(const TemperatureUnit&) const = default;

 private:
  Scale scale_;
};

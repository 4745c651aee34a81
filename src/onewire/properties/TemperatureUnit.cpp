/*
 * Converts temperatures between °C and the other scales, and rewrites °C text into the chosen
 * scale. valueText keeps a value's own decimals, allows the few more the conversion can add, and
 * has fixedText trim the trailing zeros. inText finds each "<number> °C" in a message and passes
 * the number through valueText. nearestWholeCelsius goes the other way, rounding and clamping a
 * value entered in the unit to whole °C.
 */
#include "TemperatureUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

namespace {

constexpr double kZeroKelvin = 273.15;
constexpr double kFahrenheitPerCelsius = 1.8;

// The decimals a °C value's conversion adds at most: ×1.8 one, +273.15 two.
int addedDecimals(TemperatureUnit::Scale scale) {
  switch (scale) {
    case TemperatureUnit::Scale::Celsius: return 0;
    case TemperatureUnit::Scale::Fahrenheit: return 1;
    case TemperatureUnit::Scale::Kelvin:
    case TemperatureUnit::Scale::Rankine: return 2;
  }
  return 0;
}

// At least `kept` decimals, the zeros beyond them dropped.
std::string fixedText(double value, int kept, int most) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", most, value);
  std::string text = buffer;
  for (int extra = most - kept; extra > 0 && text.back() == '0'; --extra) text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A result that prints as zero loses its minus. For example, "-0.00" trims to "-0" and then to
  // "0".
  if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
  return text;
}

}  // namespace

// Rankine cannot be parsed here; it is reachable only through the constructor.
std::optional<TemperatureUnit> TemperatureUnit::parse(std::string_view letter) {
  if (letter == "C" || letter == "c") return TemperatureUnit(Scale::Celsius);
  if (letter == "F" || letter == "f") return TemperatureUnit(Scale::Fahrenheit);
  if (letter == "K" || letter == "k") return TemperatureUnit(Scale::Kelvin);
  return std::nullopt;
}

char TemperatureUnit::letter() const {
  switch (scale_) {
    case Scale::Celsius: return 'C';
    case Scale::Fahrenheit: return 'F';
    case Scale::Kelvin: return 'K';
    case Scale::Rankine: return 'R';
  }
  return 'C';
}

std::string TemperatureUnit::symbol() const {
  // Kelvin is the one scale written without a degree sign.
  return scale_ == Scale::Kelvin ? "K" : std::string("\u00B0") + letter();
}

double TemperatureUnit::fromCelsius(double celsius) const {
  switch (scale_) {
    case Scale::Celsius: return celsius;
    case Scale::Fahrenheit: return celsius * kFahrenheitPerCelsius + 32;
    case Scale::Kelvin: return celsius + kZeroKelvin;
    // An absolute scale in Fahrenheit-sized degrees: 0 °C is 273.15 × 1.8 = 491.67 °R.
    case Scale::Rankine: return (celsius + kZeroKelvin) * kFahrenheitPerCelsius;
  }
  return celsius;
}

double TemperatureUnit::toCelsius(double value) const {
  switch (scale_) {
    case Scale::Celsius: return value;
    case Scale::Fahrenheit: return (value - 32) / kFahrenheitPerCelsius;
    case Scale::Kelvin: return value - kZeroKelvin;
    case Scale::Rankine: return value / kFahrenheitPerCelsius - kZeroKelvin;
  }
  return value;
}

// A difference has no offset to apply, so only the degree size changes: 0.5 °C is 0.9 °F or °R,
// and the same 0.5 in K.
double TemperatureUnit::differenceFromCelsius(double celsius) const {
  const bool degreesOfFahrenheit = scale_ == Scale::Fahrenheit || scale_ == Scale::Rankine;
  return degreesOfFahrenheit ? celsius * kFahrenheitPerCelsius : celsius;
}

std::string TemperatureUnit::valueText(const std::string& celsiusText) const {
  static const std::regex number(R"(-?[0-9]+(\.([0-9]+))?)");
  std::smatch parts;
  // In °C, or for text that is not a plain decimal (a leading +, an exponent or spaces), the text
  // comes back unchanged.
  if (celsius() || !std::regex_match(celsiusText, parts, number)) return celsiusText;
  // Group 2 holds the decimals, so "23.0625" keeps 4 and may have 5 in °F.
  const int decimals = static_cast<int>(parts[2].length());
  return fixedText(fromCelsius(std::stod(celsiusText)), decimals, decimals + addedDecimals(scale_));
}

std::string TemperatureUnit::inText(const std::string& text) const {
  if (celsius()) return text;
  // Matches only a number followed by one space and "°C"; "23°C" stays as it is.
  static const std::regex temperature("(-?[0-9]+(?:\\.[0-9]+)?) \u00B0C");
  std::string result;
  auto rest = text.cbegin();
  for (std::sregex_iterator at(text.begin(), text.end(), temperature), end; at != end; ++at) {
    // The text between matches is copied unchanged.
    result.append(rest, (*at)[0].first);
    result += valueText((*at)[1].str()) + ' ' + symbol();
    rest = (*at)[0].second;
  }
  result.append(rest, text.cend());
  return result;
}

int TemperatureUnit::nearestWholeCelsius(double value, int lowest, int highest) const {
  const double celsius = toCelsius(value);
  // Infinity clamps to its own end, and NaN fails the > 0 test, so it gives `lowest`.
  if (!std::isfinite(celsius)) return celsius > 0 ? highest : lowest;
  // 77.9 °F is 25.5 °C, which std::round takes away from zero to 26.
  return static_cast<int>(std::clamp<double>(std::round(celsius), lowest, highest));
}

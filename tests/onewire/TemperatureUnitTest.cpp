// The one conversion of temperatures: °C as kept, °F, K (and °R for owserver's clients) as
// shown and entered.

#include <gtest/gtest.h>

#include "TemperatureUnit.h"
#include "ThermometerConfig.h"

namespace {

using Scale = TemperatureUnit::Scale;
const TemperatureUnit kC(Scale::Celsius), kF(Scale::Fahrenheit), kK(Scale::Kelvin), kR(Scale::Rankine);

TEST(TemperatureUnit, ParsesTheLettersOfTheShellAndTheSettingsOnly) {
  EXPECT_EQ(TemperatureUnit::parse("C"), kC);
  EXPECT_EQ(TemperatureUnit::parse("f"), kF);
  EXPECT_EQ(TemperatureUnit::parse("K"), kK);
  for (const char* bad : {"", "R", "X", "CF", "°C", "Kelvin", " F"})
    EXPECT_EQ(TemperatureUnit::parse(bad), std::nullopt) << bad;
  EXPECT_EQ(kC.symbol(), "°C");
  EXPECT_EQ(kF.symbol(), "°F");
  EXPECT_EQ(kK.symbol(), "K");
  EXPECT_EQ(kR.symbol(), "°R");
}

TEST(TemperatureUnit, ConvertsBothWays) {
  const struct {
    double celsius;
    TemperatureUnit unit;
    double shown;
  } cases[] = {
      {0, kF, 32},         {100, kF, 212},     {-40, kF, -40},   {125, kF, 257},  {-55, kF, -67},
      {0, kK, 273.15},     {-273.15, kK, 0},   {25, kK, 298.15}, {0, kR, 491.67}, {-273.15, kR, 0},
      {23.0625, kC, 23.0625},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.unit.fromCelsius(c.celsius), c.shown, 1e-9) << c.celsius << " " << c.unit.letter();
    EXPECT_NEAR(c.unit.toCelsius(c.shown), c.celsius, 1e-9) << c.shown << " " << c.unit.letter();
  }
  EXPECT_NEAR(kF.differenceFromCelsius(0.0625), 0.1125, 1e-12);
  EXPECT_NEAR(kK.differenceFromCelsius(0.0625), 0.0625, 1e-12);
}

// The digits a reading has (its resolution) stay, and none the conversion needs is lost.
TEST(TemperatureUnit, WritesAValueWithTheDigitsItNeeds) {
  const struct {
    const char* celsius;
    TemperatureUnit unit;
    const char* shown;
  } cases[] = {
      {"23.0625", kF, "73.5125"}, {"25.0000", kF, "77.0000"}, {"25.0", kF, "77.0"},   {"21.75", kF, "71.15"},
      {"26", kF, "78.8"},         {"70", kF, "158"},          {"-55", kF, "-67"},
      {"23.0625", kK, "296.2125"}, {"25.5", kK, "298.65"},    {"26", kK, "299.15"},   {"-273.15", kK, "0.00"},
      {"23.0625", kC, "23.0625"}, {"CRC wrong", kF, "CRC wrong"}, {"", kK, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.unit.valueText(c.celsius), c.shown) << c.celsius << " " << c.unit.letter();
}

TEST(TemperatureUnit, RewritesEveryTemperatureOfAText) {
  const struct {
    const char* text;
    TemperatureUnit unit;
    const char* shown;
  } cases[] = {
      {"23.0625 °C", kF, "73.5125 °F"},
      {"an alarm limit is -55 °C to 125 °C, not 130 °C", kF, "an alarm limit is -67 °F to 257 °F, not 266 °F"},
      {"the low alarm limit (80 °C) is above the high one (75 °C)", kK,
       "the low alarm limit (353.15 K) is above the high one (348.15 K)"},
      {"21.50 °C, VDD 5.02 V, VAD 2.37 V", kF, "70.70 °F, VDD 5.02 V, VAD 2.37 V"},
      {"not converted (85 °C is the power-on value)", kF, "not converted (185 °F is the power-on value)"},
      {"-10.1250 °C", kK, "263.0250 K"},
      {"A 1234, B 5", kF, "A 1234, B 5"},
      {"23.0625 °C", kC, "23.0625 °C"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.unit.inText(c.text), c.shown) << c.text;
}

// A limit entered in °F or K is the nearest whole °C the device holds, never beyond its range.
TEST(TemperatureUnit, TakesTheNearestWholeCelsiusWithinTheRange) {
  const struct {
    TemperatureUnit unit;
    double entered;
    int celsius;
  } cases[] = {
      {kF, 257, 125},  {kF, -67, -55},   {kF, 77.9, 26},   {kF, 77.0, 25},     {kF, 78.7, 26},
      {kF, 258, 125},  {kF, 300, 125},   {kF, -68, -55},   {kF, -1000, -55},   {kF, 32.8, 0},
      {kK, 398.15, 125}, {kK, 218.15, -55}, {kK, 0, -55},  {kK, 299.64, 26},   {kK, 299.66, 27},
      {kC, 25.4, 25},  {kC, -54.5, -55}, {kC, 126, 125},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.unit.nearestWholeCelsius(c.entered, kLowestAlarmCelsius, kHighestAlarmCelsius), c.celsius)
        << c.entered << " " << c.unit.letter();
}

}  // namespace

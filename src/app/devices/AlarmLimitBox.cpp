#include "AlarmLimitBox.h"

#include <QSignalBlocker>

#include <algorithm>

#include "ThermometerConfig.h"

namespace {

// A whole °C is a whole °F less than a tenth of a degree apart, and +273.15 K.
int decimalsOf(TemperatureUnit unit) {
  switch (unit.scale()) {
    case TemperatureUnit::Scale::Celsius: return 0;
    case TemperatureUnit::Scale::Fahrenheit: return 1;
    case TemperatureUnit::Scale::Kelvin:
    case TemperatureUnit::Scale::Rankine: return 2;
  }
  return 0;
}

}  // namespace

AlarmLimitBox::AlarmLimitBox(QWidget* parent) : QDoubleSpinBox(parent) {
  setKeyboardTracking(false);  // a value is taken when it is complete, not at each digit
  setUnit(TemperatureUnit());
  connect(this, &QDoubleSpinBox::valueChanged, this, [this] { taken(); });
}

void AlarmLimitBox::setUnit(TemperatureUnit unit) {
  unit_ = unit;
  const QSignalBlocker quiet(this);
  setDecimals(decimalsOf(unit));
  setRange(unit.fromCelsius(kLowestAlarmCelsius), unit.fromCelsius(kHighestAlarmCelsius));
  setSuffix(QStringLiteral(" ") + QString::fromStdString(unit.symbol()));
  showCelsius();
}

void AlarmLimitBox::setCelsius(int celsius) {
  celsius_ = std::clamp(celsius, kLowestAlarmCelsius, kHighestAlarmCelsius);
  showCelsius();
}

void AlarmLimitBox::stepBy(int steps) { setCelsius(celsius_ + steps); }

void AlarmLimitBox::taken() {
  celsius_ = unit_.nearestWholeCelsius(value(), kLowestAlarmCelsius, kHighestAlarmCelsius);
  showCelsius();
}

void AlarmLimitBox::showCelsius() {
  const QSignalBlocker quiet(this);
  setValue(unit_.fromCelsius(celsius_));
}

#pragma once
// A thermometer's alarm limit, held by the device as a whole °C in a byte, shown and
// entered in the unit chosen. A value typed in °F or K becomes the nearest whole °C the
// device can hold, and the box then shows that: what will really be written. The arrows
// step a whole °C.

#include <QDoubleSpinBox>

#include "TemperatureUnit.h"

class AlarmLimitBox : public QDoubleSpinBox {
 public:
  explicit AlarmLimitBox(QWidget* parent = nullptr);

  void setUnit(TemperatureUnit unit);
  TemperatureUnit unit() const { return unit_; }

  // The limit shown, as the device will hold it.
  int celsius() const { return celsius_; }
  void setCelsius(int celsius);

  void stepBy(int steps) override;

 private:
  void taken();
  void showCelsius();

  TemperatureUnit unit_;
  int celsius_ = 0;
};

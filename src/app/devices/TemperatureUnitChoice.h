#pragma once
// The Devices window's choice of the unit temperatures are shown and entered in: °C, °F or
// K, kept in the settings file's [Devices] Units= (C, F or K).

#include <QComboBox>
#include <string>

#include "TemperatureUnit.h"

class TemperatureUnitChoice : public QComboBox {
 public:
  // Without a settings file nothing is kept; a unit the file does not name leaves °C.
  explicit TemperatureUnitChoice(std::string iniPath = {}, QWidget* parent = nullptr);

  TemperatureUnit unit() const;
  void setUnit(TemperatureUnit unit);
  // Keeps the unit chosen; throws when the settings file cannot be written.
  void save() const;

 private:

  std::string iniPath_;
};

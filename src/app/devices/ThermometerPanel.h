#pragma once
// The device pane's panel for a thermometer: its last reading, power supply and
// margin, and its settings kept in the device's EEPROM: the resolution (not for
// family 10, which has none) and the alarm limits. "Apply" writes and stores them,
// "Undo changes" brings back what the device has stored. Temperatures are in the unit the
// window chose.

#include <optional>

#include "DevicePanel.h"
#include "TemperatureUnit.h"
#include "ThermometerConfigurator.h"

class QComboBox;
class QLabel;
class QPushButton;
class AlarmLimitBox;

class ThermometerPanel : public DevicePanel {
 public:
  explicit ThermometerPanel(BusRunner runner, QWidget* parent = nullptr);

  void showDevice(const PaneDevice& device) override;

  QLabel* Reading;
  QLabel* Power;
  QLabel* Margin;
  QComboBox* Resolution;  // 9 to 12 bits; for family 10 its fixed step, disabled
  AlarmLimitBox* AlarmLow;
  AlarmLimitBox* AlarmHigh;
  QPushButton* ApplyButton;
  QPushButton* UndoButton;
  QLabel* Status;  // what the last bus work came to, its error included

  void ApplyClick();
  void UndoClick();

 private:
  void showResolutions();
  void nameResolutions();
  void readSettings();
  void finish(const RomCode& code, const ThermometerConfigResult& result, const QString& done);
  void showConfig(const ThermometerConfig& config);
  ThermometerConfig configShown() const;
  void startWork(const QString& doing, BusWork work);
  void workEnded(const QString& status);

  RomCode code_{};
  bool shown_ = false;  // a device has been shown
  TemperatureUnit unit_;
};

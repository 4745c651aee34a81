#pragma once
// The device pane's panel for the DS2438 battery monitor: its temperature, its supply
// voltage VDD, the voltage at its input VAD, and the humidity those give for an HIH-4000
// sensor wired to VAD; read on selection and with "Read again".

#include <optional>

#include "Ds2438Monitor.h"
#include "ReadOnlyPanel.h"

class BatteryMonitorPanel : public ReadOnlyPanel {
 public:
  static constexpr int kHelpContext = 1450;

  explicit BatteryMonitorPanel(BusRunner runner, QWidget* parent = nullptr);

  int helpContext() const override { return kHelpContext; }

  QLabel* Temperature;
  QLabel* Vdd;
  QLabel* Vad;
  QLabel* Humidity;

 protected:
  void clearValues() override;
  std::function<void()> read(DeviceLink& link) override;
  void unitChanged() override;

 private:
  void showReading(const BatteryMonitorReading& reading);

  std::optional<BatteryMonitorReading> shown_;
};

#pragma once
// The device pane's panel for the DS2423: its counters A and B (the pulses counted at
// its inputs, kept with memory pages 14 and 15), read on selection and with "Read again".

#include "ReadOnlyPanel.h"

class CounterPanel : public ReadOnlyPanel {
 public:
  static constexpr int kHelpContext = 1440;

  explicit CounterPanel(BusRunner runner, QWidget* parent = nullptr);

  int helpContext() const override { return kHelpContext; }

  QLabel* CounterA;
  QLabel* CounterB;

 protected:
  void clearValues() override;
  std::function<void()> read(DeviceLink& link) override;
};

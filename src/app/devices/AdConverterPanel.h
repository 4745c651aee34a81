#pragma once
// The device pane's panel for the DS2450 quad A/D converter: the voltage at each of its
// inputs A to D, read at 16 bits on the 5.12 V range on selection and with "Read again".

#include <array>

#include "ReadOnlyPanel.h"

class AdConverterPanel : public ReadOnlyPanel {
 public:
  static constexpr int kHelpContext = 1460;

  explicit AdConverterPanel(BusRunner runner, QWidget* parent = nullptr);

  int helpContext() const override { return kHelpContext; }

  std::array<QLabel*, 4> Input;  // A to D

 protected:
  void clearValues() override;
  std::function<void()> read(DeviceLink& link) override;
};

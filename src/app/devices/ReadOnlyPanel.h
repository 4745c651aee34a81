#pragma once
// What the panels of the devices that are only read share (the counter, the battery
// monitor, the A/D converter): a form of values, "Read again" and a status line. The
// device is read when it is selected and with "Read again", on the worker's bus; an answer
// that breaks the protocol is read once more before it counts.

#include <functional>

#include "DeviceLink.h"
#include "DevicePanel.h"

class QFormLayout;
class QLabel;
class QPushButton;

class ReadOnlyPanel : public DevicePanel {
 public:
  void showDevice(const PaneDevice& device) override;

  QPushButton* ReadButton;
  QLabel* Status;

  void ReadClick();

 protected:
  // `reading` is the status while the device is read ("Reading...").
  ReadOnlyPanel(BusRunner runner, const QString& reading, QWidget* parent);

  // The form the subclass puts its values in.
  QFormLayout* form() const { return form_; }
  // Empties the values for a newly selected device.
  virtual void clearValues() = 0;
  // Runs on the worker: reads the device, touching no widget, and gives what shows the
  // values, which runs on the window's thread.
  virtual std::function<void()> read(DeviceLink& link) = 0;
  // The unit temperatures are shown in, and what shows the values again in a new one.
  TemperatureUnit unit() const { return unit_; }
  virtual void unitChanged() {}

 private:
  QFormLayout* form_;
  QString reading_;
  RomCode code_{};
  bool shown_ = false;
  TemperatureUnit unit_;
};

#pragma once
// The device pane's panel for a switch (DS2413 and its clones, DS2406, DS2408): each
// channel's sensed level and its switch (on: the output transistor conducts, pulling the
// pin low), with a button to switch it, which leaves the other channels as the device has
// them at the click. Every write is read back and a difference shown as an error. The
// DS2408 (and the DS2406) also show their activity latches; the DS2408 has "Reset
// activity".

#include <vector>

#include "DeviceLink.h"
#include "DevicePanel.h"
#include "SwitchState.h"

class QGridLayout;
class QLabel;
class QPushButton;

class SwitchPanel : public DevicePanel {
 public:
  static constexpr int kHelpContext = 1420;
  static constexpr int kMostChannels = 8;

  explicit SwitchPanel(BusRunner runner, QWidget* parent = nullptr);

  void showDevice(const PaneDevice& device) override;
  int helpContext() const override { return kHelpContext; }

  // One a channel, the unused ones hidden.
  std::vector<QLabel*> Channel;
  std::vector<QLabel*> Sensed;
  std::vector<QLabel*> Switch;
  std::vector<QPushButton*> SwitchButton;  // "Switch on" / "Switch off"
  std::vector<QLabel*> Activity;
  QLabel* ActivityHeader;
  QPushButton* ReadButton;           // "Read again"
  QPushButton* ResetActivityButton;  // DS2408 only
  QLabel* Status;

  void SwitchClick(int channel);
  void ReadClick();
  void ResetActivityClick();

 private:
  void showState(const SwitchState& state);
  void run(const QString& doing, std::function<SwitchState(DeviceLink&)> operation, const QString& done);
  void setBusy(bool busy);

  RomCode code_{};
  bool shown_ = false;
  SwitchState state_;
};

/*
 * Lays out a fixed grid of kMostChannels rows and shows only as many as the device's state holds.
 * Reading, switching and resetting the activity all go through run, which works on the worker's
 * bus and, when the operation fails, reads the device again so the grid shows what it holds.
 * state_ is the state last shown and is what SwitchClick toggles from; answers for a device no
 * longer selected are dropped.
 */
#include "SwitchPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PanelWork.h"
#include "SwitchProperties.h"

namespace {

SwitchState switchChannel(DeviceLink& link, int channel, bool on) {
  // Read first, so that the other channels' bits are the device's now, not the panel's.
  const SwitchState now = ReadSwitch(link);
  // Channel 2 gives bit 0x04: switching on ORs it into the on mask, switching off clears it, and
  // every other bit stays as read.
  const auto bit = static_cast<uint8_t>(1u << channel);
  return WriteSwitch(link, static_cast<uint8_t>(on ? OnMask(now) | bit : OnMask(now) & ~bit));
}

}  // namespace

SwitchPanel::SwitchPanel(BusRunner runner, QWidget* parent)
    : DevicePanel(std::move(runner), parent),
      ActivityHeader(new QLabel(QStringLiteral("Activity"))),
      ReadButton(new QPushButton(QStringLiteral("&Read again"))),
      ResetActivityButton(new QPushButton(QStringLiteral("Reset &activity"))),
      Status(new QLabel) {
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Channel")), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Sensed")), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Switch")), 0, 2);
  // Column 3 holds the switch buttons and has no header.
  grid->addWidget(ActivityHeader, 0, 4);
  for (int row = 0; row < kMostChannels; ++row) {
    Channel.push_back(new QLabel);
    Sensed.push_back(new QLabel);
    Switch.push_back(new QLabel);
    SwitchButton.push_back(new QPushButton);
    Activity.push_back(new QLabel);
    grid->addWidget(Channel.back(), row + 1, 0);
    grid->addWidget(Sensed.back(), row + 1, 1);
    grid->addWidget(Switch.back(), row + 1, 2);
    grid->addWidget(SwitchButton.back(), row + 1, 3);
    grid->addWidget(Activity.back(), row + 1, 4);
    connect(SwitchButton.back(), &QPushButton::clicked, this, [this, row] { SwitchClick(row); });
  }
  // The buttons' and the activity's columns hold their width with no channel shown: the
  // pane does not widen when they come.
  const int widths[] = {QPushButton(QStringLiteral("Switch off")).sizeHint().width(),
                        ActivityHeader->sizeHint().width()};
  // Zero-height widgets of fixed width under the last row; column 3 takes widths[0] and column 4
  // widths[1].
  for (int column : {3, 4}) {
    auto* keepsWidth = new QWidget;
    keepsWidth->setFixedSize(widths[column - 3], 0);
    grid->addWidget(keepsWidth, kMostChannels + 1, column);
  }
  Status->setWordWrap(true);
  Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ReadButton);
  buttons->addWidget(ResetActivityButton);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addWidget(Status);
  layout->addStretch();  // the pane is as tall as its tallest panel
  connect(ReadButton, &QPushButton::clicked, this, [this] { ReadClick(); });
  connect(ResetActivityButton, &QPushButton::clicked, this, [this] { ResetActivityClick(); });
  // An empty state hides every row and the activity header until a read answers.
  showState({});
}

// A new device is read at once; the same one again keeps what the panel shows.
void SwitchPanel::showDevice(const PaneDevice& device) {
  if (shown_ && device.code == code_) return;
  shown_ = true;
  code_ = device.code;
  // Reset activity is offered only when the code's first byte is 0x29.
  ResetActivityButton->setVisible(code_[0] == 0x29);
  // The previous device's channels are hidden at once rather than shown under the new device until
  // the read answers.
  showState({});
  ReadClick();
}

void SwitchPanel::showState(const SwitchState& state) {
  state_ = state;
  bool activity = false;
  for (int row = 0; row < kMostChannels; ++row) {
    // A two-channel state shows rows 0 and 1 and hides rows 2 to 7.
    const bool used = row < static_cast<int>(state.size());
    for (QWidget* widget : std::initializer_list<QWidget*>{Channel[row], Sensed[row], Switch[row], SwitchButton[row],
                                                           Activity[row]})
      widget->setVisible(used);
    if (!used) continue;
    const SwitchChannel& channel = state[row];
    Channel[row]->setText(QString::fromStdString(channel.name));
    Sensed[row]->setText(channel.sensedHigh ? QStringLiteral("high") : QStringLiteral("low"));
    Switch[row]->setText(channel.on ? QStringLiteral("on") : QStringLiteral("off"));
    SwitchButton[row]->setText(channel.on ? QStringLiteral("Switch off") : QStringLiteral("Switch on"));
    // A channel without an activity latch gets an empty cell; the header shows when at least one
    // channel has one.
    Activity[row]->setText(channel.activity ? (*channel.activity ? QStringLiteral("yes") : QStringLiteral("no"))
                                            : QString());
    activity = activity || channel.activity.has_value();
  }
  ActivityHeader->setVisible(activity);
}

// The button's own channel goes where the button says; the others stay as the device has
// them now, which another program may have changed since the panel last read them.
void SwitchPanel::SwitchClick(int channel) {
  // A click for a channel the last state does not have does nothing.
  if (channel >= static_cast<int>(state_.size())) return;
  // The target is the opposite of what the panel last showed, not of what the device holds now.
  const bool on = !state_[static_cast<size_t>(channel)].on;
  run(QStringLiteral("Switching..."), [channel, on](DeviceLink& link) { return switchChannel(link, channel, on); },
      QStringLiteral("Switched and read back."));
}

void SwitchPanel::ReadClick() {
  // An empty done text clears the status after a successful read.
  run(QStringLiteral("Reading..."), [](DeviceLink& link) { return ReadSwitch(link); }, QString());
}

void SwitchPanel::ResetActivityClick() {
  run(QStringLiteral("Resetting the activity latches..."),
      [](DeviceLink& link) { return ResetSwitchActivity(link); }, QStringLiteral("Activity latches reset."));
}

// A write that did not take shows its error, then what the device holds now.
void SwitchPanel::run(const QString& doing, std::function<SwitchState(DeviceLink&)> operation, const QString& done) {
  const RomCode code = code_;
  setBusy(true);
  Status->setText(doing);
  runOnBus(
      [this, code, operation, done](WorkerBus& bus) {
        PanelResult<SwitchState> result = OnPanelDevice(bus, code, operation);
        PanelResult<SwitchState> now;
        // Only after a failure is the device read again; that read's own error is never shown,
        // only the first one's.
        if (!result.value) now = OnPanelDevice(bus, code, [](DeviceLink& link) { return ReadSwitch(link); });
        return [this, code, result, now, done] {
          // Another device was selected meanwhile: the answer is dropped and the buttons stay as
          // the new device's work set them.
          if (code != code_) return;
          setBusy(false);
          if (result.value) showState(*result.value);
          else if (now.value) showState(*now.value);
          Status->setText(result.value ? done : result.error);
        };
      },
      [this](const QString& problem) {
        // The bus work could not run: the buttons come back and the problem is the status.
        setBusy(false);
        Status->setText(problem);
      });
}

void SwitchPanel::setBusy(bool busy) {
  ReadButton->setEnabled(!busy);
  ResetActivityButton->setEnabled(!busy);
  // Every channel's button, hidden ones included, so that none stays disabled for a device with
  // more channels.
  for (QPushButton* button : SwitchButton) button->setEnabled(!busy);
}

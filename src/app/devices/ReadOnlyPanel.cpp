/*
 * Reads the selected device on the worker's bus and shows what the subclass's read gives. A read
 * starts when a new device is selected and on "Read again", and its answer is dropped if the
 * selection has moved on by the time it arrives. The button stays disabled while a read is out.
 */
#include "ReadOnlyPanel.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DeviceErrors.h"
#include "PanelWork.h"

ReadOnlyPanel::ReadOnlyPanel(BusRunner runner, const QString& reading, QWidget* parent)
    : DevicePanel(std::move(runner), parent),
      ReadButton(new QPushButton(QStringLiteral("&Read again"))),
      Status(new QLabel),
      form_(new QFormLayout),
      reading_(reading) {
  Status->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(form_);
  layout->addWidget(ReadButton, 0, Qt::AlignLeft);
  layout->addWidget(Status);
  layout->addStretch();  // the values and "Read again" together at the top
  connect(ReadButton, &QPushButton::clicked, this, [this] { ReadClick(); });
}

void ReadOnlyPanel::showDevice(const PaneDevice& device) {
  if (device.unit != unit_) {
    unit_ = device.unit;
    unitChanged();
  }
  // The unit check above runs even for the same device, so its values are redrawn in a new unit
  // without a new read.
  if (shown_ && device.code == code_) return;
  shown_ = true;
  code_ = device.code;
  clearValues();
  ReadClick();
}

void ReadOnlyPanel::ReadClick() {
  // A copy of the code, so that the worker and the answer both refer to the device the read was
  // started for, whatever code_ holds later.
  const RomCode code = code_;
  ReadButton->setEnabled(false);
  Status->setText(reading_);
  runOnBus(
      [this, code](WorkerBus& bus) {
        const auto result =
            OnPanelDevice(bus, code, [this](DeviceLink& link) { return ReadTwice(link, [&] { return read(link); }); });
        return [this, code, result] {
          if (code != code_) return;  // another device was selected meanwhile
          ReadButton->setEnabled(true);
          // The function read gave shows the values here, on the window's thread; with a value the
          // error is empty, so the status line is cleared.
          if (result.value) (*result.value)();
          Status->setText(result.error);
        };
      },
      [this](const QString& problem) {
        // The bus work could not run at all: the button comes back and the problem becomes the
        // status.
        ReadButton->setEnabled(true);
        Status->setText(problem);
      });
}

#include "AdConverterPanel.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DeviceErrors.h"
#include "PanelWork.h"

AdConverterPanel::AdConverterPanel(BusRunner runner, QWidget* parent)
    : DevicePanel(std::move(runner), parent),
      Input{new QLabel, new QLabel, new QLabel, new QLabel},
      ReadButton(new QPushButton(QStringLiteral("&Read again"))),
      Status(new QLabel) {
  Status->setWordWrap(true);
  auto* form = new QFormLayout;
  for (size_t channel = 0; channel < Input.size(); ++channel)
    form->addRow(QStringLiteral("Input %1:").arg(QChar('A' + static_cast<int>(channel))), Input[channel]);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(form);
  layout->addWidget(ReadButton, 0, Qt::AlignLeft);
  layout->addWidget(Status);
  connect(ReadButton, &QPushButton::clicked, this, [this] { ReadClick(); });
}

void AdConverterPanel::showDevice(const PaneDevice& device) {
  if (shown_ && device.code == code_) return;
  shown_ = true;
  code_ = device.code;
  for (QLabel* label : Input) label->clear();
  ReadClick();
}

void AdConverterPanel::ReadClick() {
  const RomCode code = code_;
  ReadButton->setEnabled(false);
  Status->setText(QStringLiteral("Converting and reading..."));
  runOnBus(
      [this, code](WorkerBus& bus) {
        const PanelResult<AdConverterReading> result = OnPanelDevice(bus, code, [](DeviceLink& link) {
          Ds2450Converter converter(link);
          try {
            return converter.read();
          } catch (const DeviceAnswerError&) {
            return converter.read();  // once more: noise on the line
          }
        });
        return [this, code, result] {
          if (code != code_) return;
          ReadButton->setEnabled(true);
          if (result.value)
            for (size_t channel = 0; channel < Input.size(); ++channel)
              Input[channel]->setText(QStringLiteral("%1 V").arg(result.value->volts[channel], 0, 'f', 3));
          Status->setText(result.error);
        };
      },
      [this](const QString& problem) {
        ReadButton->setEnabled(true);
        Status->setText(problem);
      });
}

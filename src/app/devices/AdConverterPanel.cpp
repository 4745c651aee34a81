#include "AdConverterPanel.h"

#include <QFormLayout>
#include <QLabel>

#include "Ds2450Converter.h"

AdConverterPanel::AdConverterPanel(BusRunner runner, QWidget* parent)
    : ReadOnlyPanel(std::move(runner), QStringLiteral("Converting and reading..."), parent),
      Input{new QLabel, new QLabel, new QLabel, new QLabel} {
  for (size_t channel = 0; channel < Input.size(); ++channel)
    form()->addRow(QStringLiteral("Input %1:").arg(QChar('A' + static_cast<int>(channel))), Input[channel]);
}

void AdConverterPanel::clearValues() {
  for (QLabel* label : Input) label->clear();
}

std::function<void()> AdConverterPanel::read(DeviceLink& link) {
  const AdConverterReading reading = Ds2450Converter(link).read();
  return [this, reading] {
    for (size_t channel = 0; channel < Input.size(); ++channel)
      Input[channel]->setText(QStringLiteral("%1 V").arg(reading.volts[channel], 0, 'f', 3));
  };
}

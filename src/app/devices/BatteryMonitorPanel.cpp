#include "BatteryMonitorPanel.h"

#include <QFormLayout>
#include <QLabel>

#include "DeviceErrors.h"

BatteryMonitorPanel::BatteryMonitorPanel(BusRunner runner, QWidget* parent)
    : ReadOnlyPanel(std::move(runner), QStringLiteral("Converting and reading..."), parent),
      Temperature(new QLabel),
      Vdd(new QLabel),
      Vad(new QLabel),
      Humidity(new QLabel) {
  form()->addRow(QStringLiteral("Temperature:"), Temperature);
  form()->addRow(QStringLiteral("VDD (supply):"), Vdd);
  form()->addRow(QStringLiteral("VAD (input):"), Vad);
  form()->addRow(QStringLiteral("Humidity (HIH-4000 on VAD):"), Humidity);
}

void BatteryMonitorPanel::clearValues() {
  for (QLabel* label : {Temperature, Vdd, Vad, Humidity}) label->clear();
  shown_.reset();
}

void BatteryMonitorPanel::unitChanged() {
  if (shown_) showReading(*shown_);
}

std::function<void()> BatteryMonitorPanel::read(DeviceLink& link) {
  const BatteryMonitorReading reading = Ds2438Monitor(link).read();
  return [this, reading] { showReading(reading); };
}

void BatteryMonitorPanel::showReading(const BatteryMonitorReading& reading) {
  shown_ = reading;
  const std::string celsius = QString::number(reading.celsius, 'f', 2).toStdString();
  Temperature->setText(QString::fromStdString(unit().valueText(celsius) + ' ' + unit().symbol()));
  Vdd->setText(QStringLiteral("%1 V").arg(reading.vdd, 0, 'f', 2));
  Vad->setText(QStringLiteral("%1 V").arg(reading.vad, 0, 'f', 2));
  try {
    Humidity->setText(QStringLiteral("%1 %RH").arg(Hih4000Humidity(reading), 0, 'f', 1));
  } catch (const DeviceAnswerError& noSupply) {
    Humidity->setText(QString::fromStdString(noSupply.what()));
  }
}

#include "CounterPanel.h"

#include <QFormLayout>
#include <QLabel>

#include "Ds2423Counter.h"

CounterPanel::CounterPanel(BusRunner runner, QWidget* parent)
    : ReadOnlyPanel(std::move(runner), QStringLiteral("Reading..."), parent),
      CounterA(new QLabel),
      CounterB(new QLabel) {
  form()->addRow(QStringLiteral("Counter A:"), CounterA);
  form()->addRow(QStringLiteral("Counter B:"), CounterB);
}

void CounterPanel::clearValues() {
  CounterA->clear();
  CounterB->clear();
}

std::function<void()> CounterPanel::read(DeviceLink& link) {
  const CounterReading counts = Ds2423Counter(link).read();
  return [this, counts] {
    CounterA->setText(QString::number(counts.a));
    CounterB->setText(QString::number(counts.b));
  };
}

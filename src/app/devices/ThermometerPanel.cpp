/*
 * Shows a thermometer's last reading, power and margin from what the device list gives, and reads,
 * writes or recalls its resolution and alarm limits with ThermometerConfigurator on the worker's
 * bus. showDevice refreshes the reading on every call but reads the settings only for a newly
 * selected device. startWork disables Apply and Undo until finish or the failure handler enables
 * them again, and finish drops an answer for a device no longer selected. Limits travel in °C and
 * are shown in the device's unit.
 */
#include "ThermometerPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "AlarmLimitBox.h"
#include "ThermometerConfigurator.h"

namespace {

constexpr uint8_t kNoResolutionFamily = 0x10;  // DS18S20: a fixed 9 bits, extended by its count

QString text(const std::string& s) { return QString::fromStdString(s); }

// "the device is not on the bus" as the start of a sentence.
QString sentence(const std::string& words) {
  QString line = text(words);
  // Only the first character is raised; an empty text stays empty.
  if (!line.isEmpty()) line[0] = line[0].toUpper();
  return line;
}

struct ResolutionStep {
  int bits;
  double celsius;
};
// Each bit more halves the step, from 0.5 °C at 9 bits to 0.0625 °C at 12.
constexpr ResolutionStep kSteps[] = {{9, 0.5}, {10, 0.25}, {11, 0.125}, {12, 0.0625}};
constexpr double kFixedStep = 0.5;

}  // namespace

ThermometerPanel::ThermometerPanel(BusRunner runner, QWidget* parent)
    : DevicePanel(std::move(runner), parent),
      Reading(new QLabel),
      Power(new QLabel),
      Margin(new QLabel),
      Resolution(new QComboBox),
      AlarmLow(new AlarmLimitBox),
      AlarmHigh(new AlarmLimitBox),
      ApplyButton(new QPushButton(QStringLiteral("&Apply"))),
      UndoButton(new QPushButton(QStringLiteral("&Undo changes"))),
      Status(new QLabel) {
  Status->setWordWrap(true);
  Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Reading->setWordWrap(true);  // a parasite device's warning does not widen the pane

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Last reading:"), Reading);
  form->addRow(QStringLiteral("Power:"), Power);
  form->addRow(QStringLiteral("Margin:"), Margin);
  form->addRow(QStringLiteral("&Resolution:"), Resolution);
  form->addRow(QStringLiteral("Alarm &low:"), AlarmLow);
  form->addRow(QStringLiteral("Alarm &high:"), AlarmHigh);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ApplyButton);
  buttons->addWidget(UndoButton);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->addWidget(Status);
  layout->addStretch();  // the pane is as tall as its tallest panel

  connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(UndoButton, &QPushButton::clicked, this, [this] { UndoClick(); });
}

// A new device's settings are read from it; the same device again only gets its
// reading refreshed, so that settings being edited stay.
void ThermometerPanel::showDevice(const PaneDevice& device) {
  // Compared before unit_ is overwritten, so the labels are renamed only when the unit really
  // changed.
  const bool newUnit = device.unit != unit_;
  unit_ = device.unit;
  Reading->setText(device.reading ? text(unit_.inText(DeviceReadingText(*device.reading)))
                                  : QStringLiteral("none yet"));
  AlarmLow->setUnit(unit_);
  AlarmHigh->setUnit(unit_);
  if (newUnit) nameResolutions();
  Power->setText(device.reading ? text(PowerSupplyText(*device.reading)) : QString());
  Margin->setText(device.margin ? text(HoldRangeText(*device.margin)) : QString());
  Margin->setToolTip(device.margin ? text(HoldTooltipText(*device.margin)) : QString());
  // The same device again: the settings being edited stay as they are.
  if (shown_ && device.code == code_) return;
  shown_ = true;
  code_ = device.code;
  showResolutions();
  readSettings();
}

// Family 10 gets its fixed step instead of the choices; the others get no choice made
// until their settings are read, so that none shows the device shown before.
void ThermometerPanel::showResolutions() {
  const bool fixed = code_[0] == kNoResolutionFamily;
  Resolution->clear();
  Resolution->setEnabled(!fixed);
  if (fixed) {
    // A single empty item, disabled, named by nameResolutions below.
    Resolution->addItem(QString());
  } else {
    for (const ResolutionStep& step : kSteps) Resolution->addItem(QString(), step.bits);
    // Index -1 shows no choice until the read settings pick one.
    Resolution->setCurrentIndex(-1);
  }
  nameResolutions();
}

// Each step in the unit: "12 bits (0.0625 °C)", "12 bits (0.1125 °F)".
void ThermometerPanel::nameResolutions() {
  const QString symbol = text(unit_.symbol());
  // A step is a difference, so °F scales it by 1.8 with no 32 offset: 0.0625 °C gives 0.1125 °F,
  // with up to 6 significant digits.
  const auto inUnit = [this](double celsius) { return QString::number(unit_.differenceFromCelsius(celsius), 'g', 6); };
  if (code_[0] == kNoResolutionFamily) {
    // Named only when the fixed family's single item is in the list; on an earlier call the list
    // still holds the previous device's items.
    if (Resolution->count() == 1)
      Resolution->setItemText(0, QStringLiteral("%1 %2, refined by the count").arg(inUnit(kFixedStep), symbol));
    return;
  }
  for (const ResolutionStep& step : kSteps)
    if (const int at = Resolution->findData(step.bits); at >= 0)
      Resolution->setItemText(at, QStringLiteral("%1 bits (%2 %3)").arg(step.bits).arg(inUnit(step.celsius), symbol));
}

void ThermometerPanel::ApplyClick() {
  const ThermometerConfig config = configShown();
  // Checked before any bus work; the problem's temperatures are in °C and inText puts them in the
  // shown unit.
  const std::string problem = ThermometerConfigProblem(code_[0], config);
  if (!problem.empty()) {
    Status->setText(sentence(unit_.inText(problem)) + QStringLiteral(": nothing was written."));
    return;
  }
  const RomCode code = code_;
  startWork(QStringLiteral("Writing..."), [this, code, config](WorkerBus& bus) {
    const ThermometerConfigResult result =
        ThermometerConfigurator(bus.master, bus.idle, bus.stopRequested).apply(code, config);
    return [this, code, result] {
      finish(code, result, QStringLiteral("Written and stored in the device."));
    };
  });
}

void ThermometerPanel::UndoClick() {
  const RomCode code = code_;
  startWork(QStringLiteral("Recalling..."), [this, code](WorkerBus& bus) {
    const ThermometerConfigResult result =
        ThermometerConfigurator(bus.master, bus.idle, bus.stopRequested).recall(code);
    return [this, code, result] {
      finish(code, result, QStringLiteral("The settings stored in the device are back."));
    };
  });
}

void ThermometerPanel::readSettings() {
  const RomCode code = code_;
  startWork(QStringLiteral("Reading the settings..."), [this, code](WorkerBus& bus) {
    const ThermometerConfigResult result =
        ThermometerConfigurator(bus.master, bus.idle, bus.stopRequested).read(code);
    return [this, code, result] { finish(code, result, QString()); };
  });
}

// A read-back that differs shows what the device holds now; nothing was stored.
void ThermometerPanel::finish(const RomCode& code, const ThermometerConfigResult& result,
                              const QString& done) {
  if (code != code_) return;  // another device was selected meanwhile
  // A write that did not take still carries what the device holds, so the form shows that; any
  // other failure leaves the form as the user left it.
  const bool readBack = result.outcome == DeviceOutcome::Done || result.outcome == DeviceOutcome::DidNotTake;
  if (readBack) showConfig(result.config);
  // Done shows the given text; a write that did not take reads, for example, as the outcome's
  // sentence followed by ": nothing was stored."; other failures end with a full stop.
  workEnded(result.outcome == DeviceOutcome::Done
                ? done
                : sentence(DeviceOutcomeText(result.outcome)) +
                      (result.outcome == DeviceOutcome::DidNotTake ? QStringLiteral(": nothing was stored.")
                                                                   : QStringLiteral(".")));
}

void ThermometerPanel::showConfig(const ThermometerConfig& config) {
  // No resolution bits, as for the fixed family, leave the list as it is.
  if (config.resolutionBits)
    Resolution->setCurrentIndex(Resolution->findData(*config.resolutionBits));
  AlarmLow->setCelsius(config.lowCelsius);
  AlarmHigh->setCelsius(config.highCelsius);
}

ThermometerConfig ThermometerPanel::configShown() const {
  ThermometerConfig config{.lowCelsius = AlarmLow->celsius(), .highCelsius = AlarmHigh->celsius()};
  // With no resolution chosen, or for the fixed family, the config carries no bits.
  if (code_[0] != kNoResolutionFamily && Resolution->currentIndex() >= 0)
    config.resolutionBits = Resolution->currentData().toInt();
  return config;
}

// One piece of work at a time: the buttons wait for it.
void ThermometerPanel::startWork(const QString& doing, BusWork work) {
  ApplyButton->setEnabled(false);
  UndoButton->setEnabled(false);
  Status->setText(doing);
  // The bus work could not run: the buttons come back and the problem is the status.
  runOnBus(std::move(work), [this](const QString& problem) { workEnded(problem); });
}

void ThermometerPanel::workEnded(const QString& status) {
  ApplyButton->setEnabled(true);
  UndoButton->setEnabled(true);
  Status->setText(status);
}

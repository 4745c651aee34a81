#include "DevicePane.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "AdConverterPanel.h"
#include "BatteryMonitorPanel.h"
#include "CounterPanel.h"
#include "FamilyTable.h"
#include "MemoryLayout.h"
#include "MemoryPanel.h"
#include "SwitchPanel.h"
#include "SwitchProperties.h"
#include "Thermometers.h"
#include "ThermometerPanel.h"

DevicePane::DevicePane(DevicePanel::BusRunner runner, QWidget* parent)
    : QWidget(parent),
      Title(new QLabel),
      Details(new QLabel),
      runner_(std::move(runner)),
      panels_(new QStackedWidget),
      empty_(new QWidget) {
  QFont bold = Title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  Title->setFont(bold);
  // A long name wraps instead of widening the pane.
  Title->setWordWrap(true);
  for (QLabel* label : {Title, Details}) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Title->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Details->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Details->setWordWrap(true);
  panels_->addWidget(empty_);
  // Every panel at once: the pane is as wide as the widest whatever is selected, so that
  // the list and the chart beside and under it stay where they are.
  for (PanelKind kind : {PanelKind::Thermometer, PanelKind::Switch, PanelKind::Memory, PanelKind::Counter,
                         PanelKind::BatteryMonitor, PanelKind::AdConverter})
    panel(kind);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Title);
  layout->addWidget(Details);
  layout->addWidget(panels_, 1);
  showDevice(std::nullopt);
}

DevicePane::PanelKind DevicePane::kindOf(uint8_t family) {
  if (IsThermometerFamily(family)) return PanelKind::Thermometer;
  if (IsSwitchFamily(family)) return PanelKind::Switch;
  if (FindMemoryLayout(family)) return PanelKind::Memory;
  if (family == 0x1D) return PanelKind::Counter;
  if (family == 0x26) return PanelKind::BatteryMonitor;
  if (family == 0x20) return PanelKind::AdConverter;
  return PanelKind::None;
}

// Each kind of panel is made once.
DevicePanel* DevicePane::panel(PanelKind kind) {
  if (kind == PanelKind::None) return nullptr;
  if (const auto found = made_.find(kind); found != made_.end()) return found->second;
  DevicePanel* made = nullptr;
  switch (kind) {
    case PanelKind::Thermometer: made = new ThermometerPanel(runner_); break;
    case PanelKind::Switch: made = new SwitchPanel(runner_); break;
    case PanelKind::Memory: made = new MemoryPanel(runner_); break;
    case PanelKind::Counter: made = new CounterPanel(runner_); break;
    case PanelKind::BatteryMonitor: made = new BatteryMonitorPanel(runner_); break;
    case PanelKind::AdConverter: made = new AdConverterPanel(runner_); break;
    case PanelKind::None: return nullptr;
  }
  panels_->addWidget(made);
  made_[kind] = made;
  return made;
}

void DevicePane::showDevice(const std::optional<PaneDevice>& device) {
  if (!device) {
    Title->setText(QStringLiteral("No device selected"));
    Details->setText(QStringLiteral("Select a device in the list."));
    panels_->setCurrentWidget(empty_);
    current_ = nullptr;
    return;
  }
  const QString code = QString::fromStdString(RomCodeText(device->code));
  Title->setText(device->name.isEmpty() ? code : device->name);
  Details->setText((device->name.isEmpty() ? QString() : code + '\n') +
                   QString::fromStdString(FamilyText(device->code[0])));
  current_ = panel(kindOf(device->code[0]));
  panels_->setCurrentWidget(current_ ? static_cast<QWidget*>(current_) : empty_);
  if (current_) current_->showDevice(*device);
}

QScrollArea* DevicePane::inScrollArea() {
  auto* area = new QScrollArea;
  area->setWidget(this);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area->setFocusPolicy(Qt::NoFocus);  // the panels' controls take it
  area->setMinimumWidth(minimumSizeHint().width() + area->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  return area;
}

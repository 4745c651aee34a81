#pragma once
// The pane beside the Devices window's list: the selected device's name, code and
// family, and the panel of its family group, if it has one.

#include <QWidget>
#include <map>

#include "DevicePanel.h"

class QLabel;
class QScrollArea;
class QStackedWidget;

class DevicePane : public QWidget {
 public:
  explicit DevicePane(DevicePanel::BusRunner runner, QWidget* parent = nullptr);

  // nullopt: nothing selected.
  void showDevice(const std::optional<PaneDevice>& device);
  // A scroll area holding the pane, for a window too small for its tallest panel; the
  // pane is never narrower than its widest panel, and its scroll bar's place is kept, so
  // that no panel widens it.
  QScrollArea* inScrollArea();
  // The panel showing now; null for a device without one.
  DevicePanel* currentPanel() const { return current_; }

  QLabel* Title;   // the name, or the code for a device without one
  QLabel* Details; // code and family

 private:
  enum class PanelKind { None, Thermometer, Switch, Memory, Counter, BatteryMonitor, AdConverter };
  static PanelKind kindOf(uint8_t family);
  DevicePanel* panel(PanelKind kind);

  DevicePanel::BusRunner runner_;
  QStackedWidget* panels_;
  QWidget* empty_;
  std::map<PanelKind, DevicePanel*> made_;
  DevicePanel* current_ = nullptr;
};

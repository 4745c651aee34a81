#pragma once
// A panel of the device pane: what one family group's devices can do. The bus work
// a panel asks for runs on the Devices window's worker, once the wire is free; the
// panel itself is touched on the window's thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "DeviceReading.h"
#include "DeviceSearchRunner.h"
#include "TemperatureUnit.h"

// The selected device as the list knows it.
struct PaneDevice {
  RomCode code{};
  QString name;                            // empty: it has none
  std::optional<DeviceReading> reading;    // the last, for a thermometer read this session
  std::optional<HoldRange> margin;
  TemperatureUnit unit;                    // the one temperatures are shown and entered in
};

class DevicePanel : public QWidget {
 public:
  // Work on the worker with the bus; what it returns runs on the window's thread after.
  using BusWork = DeviceSearchRunner::BusWork;
  // Takes the work and what to do with a failure instead (the error's text).
  using BusRunner = std::function<void(BusWork work, std::function<void(const QString&)> failed)>;

  explicit DevicePanel(BusRunner runner, QWidget* parent = nullptr)
      : QWidget(parent), runner_(std::move(runner)) {}

  // On a new selection, and again with the same device after each read, rename or change
  // of unit.
  virtual void showDevice(const PaneDevice& device) = 0;
  // The help topic F1 opens while the panel has the focus.
  virtual int helpContext() const { return kPanesHelpContext; }

  static constexpr int kPanesHelpContext = 1410;

 protected:
  void runOnBus(BusWork work, std::function<void(const QString&)> failed) {
    runner_(std::move(work), std::move(failed));
  }

 private:
  BusRunner runner_;
};

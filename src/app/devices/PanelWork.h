#pragma once
// A family operation on a panel's device, run on the worker's bus: what it gave, or the
// words for why it gave nothing, so that no error leaves the worker.

#include <QString>
#include <optional>
#include <stdexcept>

#include "AddressedDevice.h"
#include "DeviceLink.h"
#include "DeviceSearchRunner.h"

template <typename T>
struct PanelResult {
  std::optional<T> value;
  QString error;  // empty with a value
};

// "The device is not on the bus." from the outcome's words.
QString OutcomeSentence(DeviceOutcome outcome);

template <typename Operation>
auto OnPanelDevice(WorkerBus& bus, const RomCode& code, Operation operation)
    -> PanelResult<decltype(operation(std::declval<DeviceLink&>()))> {
  AddressedDevice device(bus.master, code, bus.idle, bus.stopRequested);
  DeviceLink link(device);
  try {
    return {operation(link), {}};
  } catch (const DeviceStepFailed& failed) {
    return {std::nullopt, OutcomeSentence(failed.outcome)};
  } catch (const std::runtime_error& error) {
    return {std::nullopt, QString::fromStdString(error.what())};
  }
}

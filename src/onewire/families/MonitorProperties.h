#pragma once
// The properties of the memories, the DS2423 counter, the DS2450 A/D converter and the
// DS2438 battery monitor, as the 1-Wire file system names them: `memory` (the whole data
// memory, as hex), `counter.A` and `counter.B`, `volt.A` to `volt.D` (volts), and
// `temperature` (°C), `VDD` and `VAD` (volts) and `humidity` (% RH of an HIH-4000 on VAD).

#include <string>
#include <vector>

#include "DeviceLink.h"
#include "DeviceProperties.h"

// Reads what the names need once (an answer that breaks the protocol once more before it
// counts); a value that could not be read has its error. Throws DeviceStepFailed when
// the device cannot be reached.
std::vector<PropertyValue> GetMonitorProperties(DeviceLink& link, const std::vector<std::string>& names);

#pragma once
// The properties of the memories, the DS2423 counter, the DS2450 A/D converter and the
// DS2438 battery monitor, as the 1-Wire file system names them: `memory` (the whole data
// memory, as hex), `counter.A` and `counter.B`, `volt.A` to `volt.D` (volts), and
// `temperature` (°C), `VDD` and `VAD` (volts) and `humidity` (% RH of an HIH-4000 on VAD).

#include <string>
#include <vector>

#include "DeviceLink.h"
#include "DeviceProperties.h"
#include "Ds2423Counter.h"
#include "Ds2438Monitor.h"
#include "Ds2450Converter.h"

// A reading's values for the named properties (of its family), as --get prints them.
std::vector<PropertyValue> CounterValues(const CounterReading& counts, const std::vector<std::string>& names);
std::vector<PropertyValue> BatteryMonitorValues(const BatteryMonitorReading& reading,
                                                const std::vector<std::string>& names);
std::vector<PropertyValue> AdConverterValues(const AdConverterReading& reading, const std::vector<std::string>& names);

// Reads what the names need once (an answer that breaks the protocol once more before it
// counts); a value that could not be read has its error. Throws DeviceStepFailed when
// the device cannot be reached.
std::vector<PropertyValue> GetMonitorProperties(DeviceLink& link, const std::vector<std::string>& names);

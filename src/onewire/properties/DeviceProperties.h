#pragma once
// The one place that gets and sets a device's properties over the bus, by family, with
// the names of FamilyProperties: the shell's --get and --set, the JSON and the Devices
// window's panels all come through here. Each family's own file pair does the work
// (thermometers: ThermometerDevice and ThermometerConfigurator).

#include <string>
#include <vector>

#include "AddressedDevice.h"
#include "DeviceReading.h"
#include "PropertyValue.h"

struct PropertySetting {
  std::string name;   // "tempres"
  std::string value;  // "11", as given
};

struct PropertiesResult {
  DeviceOutcome outcome = DeviceOutcome::Done;
  // get: the values asked for, in that order; set: the written ones as read back.
  std::vector<PropertyValue> values;
  std::string problem;  // why Refused (or what did not take, or broke), in words
};

class DeviceProperties {
 public:
  DeviceProperties(BusMaster& master, AddressedDevice::IdleWait idleWait,
                   AddressedDevice::StopRequest stopRequested = {});

  // What is wrong with asking a device of `family` for these, before anything is sent:
  // "family 10 has no property 'tempres'; it has temperature, templow, temphigh, power".
  // Empty when nothing is.
  static std::string problemReading(uint8_t family, const std::vector<std::string>& names);
  // The same for setting, with the values' ranges: "templow is -55 to 125, not 130".
  static std::string problemWriting(uint8_t family, const std::vector<PropertySetting>& settings);

  // The names must pass problemReading. A value that could not be read has its error;
  // a device that cannot be reached at all ends it with that outcome.
  PropertiesResult get(const RomCode& code, const std::vector<std::string>& names);

  // The settings must pass problemWriting. All of them go in one write, the device's other
  // values as it holds them; Refused (with the problem) when together they cannot be set,
  // DidNotTake when the device read back different.
  PropertiesResult set(const RomCode& code, const std::vector<PropertySetting>& settings);

 private:
  PropertiesResult setSwitch(const RomCode& code, const std::vector<PropertySetting>& settings);

  BusMaster& master_;
  AddressedDevice::IdleWait idleWait_;
  AddressedDevice::StopRequest stopRequested_;
};

// The properties a bus read (ThermometerReader) gave one thermometer: `temperature` (or
// its error), `tempres`, `templow`, `temphigh` from the scratchpad read with it, `power`.
std::vector<PropertyValue> ReadingProperties(const DeviceReading& device);

#pragma once
// The thermometers' properties by their file-system names: `temperature` (converted
// alone, after Match ROM), `temperature9` to `temperature12` and `fasttemp` (converted at
// that resolution, 9 bits for fasttemp), `latesttemp` (the last conversion's, without
// converting), `tempres`, `templow`, `temphigh` and `power` (1 external, 0 parasite).

#include <string>
#include <vector>

#include "AddressedDevice.h"
#include "DeviceProperties.h"
#include "ThermometerConfig.h"

// Throws DeviceStepFailed when the device cannot be reached; a temperature that could
// not be read has its error instead.
std::vector<PropertyValue> GetThermometerProperties(AddressedDevice& device,
                                                    const std::vector<std::string>& names);

// `config` with the settings (names and values already checked) put in.
ThermometerConfig WithSettings(ThermometerConfig config, const std::vector<PropertySetting>& settings);

// The values of `config` for the named properties.
std::vector<PropertyValue> ConfigProperties(const ThermometerConfig& config,
                                            const std::vector<std::string>& names);

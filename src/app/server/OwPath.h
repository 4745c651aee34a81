#pragma once
// A path of the owserver tree taken apart: "/uncached/bus.0/28.EE94F7271601/temperature"
// is a fresh read of a device's property. A device is named by its code in any form the
// file systems list it in, or by its name in [Names]. No bus here.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RomCodeDecoder.h"

struct OwPath {
  enum class Kind {
    Root,           // "/": the devices
    Device,         // "/28.EE94F7271601"
    Property,       // "/28.EE94F7271601/temperature"
    Alarm,          // "/alarm": the devices in alarm
    Settings,       // "/settings" and its folders
    Setting,        // "/settings/units/temperature_scale"
    Structure,      // "/structure" and "/structure/28"
    StructureEntry, // "/structure/28/temperature"
    Simultaneous,   // "/simultaneous"
    SimultaneousTemperature,
    Unknown,
  };

  Kind kind = Kind::Unknown;
  bool uncached = false;  // under /uncached: read fresh
  std::optional<RomCode> device;
  std::string property;  // "temperature"; for a setting "units/temperature_scale"
  std::string folder;    // the Settings folder ("units") or the Structure family ("28")

  bool isDirectory() const;
};

// nullopt for a path with "..", a NUL or over ow::kLongestPath; Unknown for one the tree lacks.
std::optional<OwPath> ParseOwPath(const std::string& path, const std::map<RomCode, std::string>& names);

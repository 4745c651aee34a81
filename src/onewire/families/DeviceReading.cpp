#include "DeviceReading.h"

std::string PowerSupplyText(const DeviceReading& device) {
  if (!device.parasitePowered) return {};
  return *device.parasitePowered ? "parasite" : "external";
}

std::string DeviceReadingText(const DeviceReading& device) {
  if (device.family) return device.family->error.empty() ? device.family->text : device.family->error;
  std::string text = ReadingText(device.reading);
  // Between conversions a parasite device lives on the idle line alone; a restart means
  // the pull-up could not carry it through the conversion's current.
  if (device.reading.kind == ReadingKind::PowerOnValue && device.parasitePowered.value_or(false))
    text += "; parasite-powered: it may need a stronger pull-up";
  return text;
}

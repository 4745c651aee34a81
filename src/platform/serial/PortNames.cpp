#include "PortNames.h"

#include <algorithm>
#include <cctype>

namespace {

bool isComName(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string prefix = name.substr(0, 3);
  const bool com = std::equal(prefix.begin(), prefix.end(), "COM", [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == b;
  });
  const bool digits = std::all_of(name.begin() + 3, name.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
  return com && digits && name.size() <= 12;
}

}  // namespace

std::string devicePathForPort(const std::string& portName) {
  if (portName.find('/') != std::string::npos) return portName;
  if (isComName(portName)) {
    const long number = std::stol(portName.substr(3));
    if (number >= 1) return "/dev/ttyS" + std::to_string(number - 1);
  }
  return "/dev/" + portName;
}

std::string terminalNameForPath(const std::string& devicePath) {
  const std::string dev = "/dev/";
  if (devicePath.rfind(dev, 0) == 0 && devicePath.size() > dev.size())
    return devicePath.substr(dev.size());
  return devicePath.substr(devicePath.find_last_of('/') + 1);
}

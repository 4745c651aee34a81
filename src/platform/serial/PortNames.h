#pragma once

#include <string>

// The device path a port name stands for: "COMn" is /dev/ttyS<n-1>, a name
// without "/" is looked up under /dev, a path is taken as it is.
std::string devicePathForPort(const std::string& portName);

// The name a device has among the system's terminals: its path below /dev
// ("ttyUSB0", "pts/3"); a device elsewhere goes by its file name.
std::string terminalNameForPath(const std::string& devicePath);

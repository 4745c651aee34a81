#pragma once

#include <string>

// The device path a port name stands for: "COMn" is /dev/ttyS<n-1>, a name
// without "/" is looked up under /dev, a path is taken as it is.
std::string devicePathForPort(const std::string& portName);

#pragma once
// Program-wide state: the configured port and rate, and the system's ports.
// Lives from program start to program end, longer than the window.

#include <cstdint>
#include <string>
#include <vector>

struct ProgramState {
  std::string PortName;         // empty until the settings are loaded
  int32_t BaudRateValue = 0;    // bit/s; zero until the settings are loaded
  std::vector<std::string> PortList;
};

#pragma once

#include <string>

#include "PortInUseSources.h"

// The terminals the system uses as its console ("ttyS0", "tty0" ...).
class SystemConsoles {
public:
  explicit SystemConsoles(const PortInUseSources& sources);
  // Read anew on every call: the console can change while the tool runs.
  bool includes(const std::string& deviceName) const;

private:
  std::string activeConsoles_;
  std::string procConsoles_;
};

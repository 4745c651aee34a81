#pragma once

#include <string>
#include <vector>

// Where the names of the system's serial ports come from.
class PortLister {
public:
  virtual ~PortLister() = default;
  // Throws EComPort ("Registry error") when the list cannot be read.
  virtual std::vector<std::string> portNames() const = 0;
};

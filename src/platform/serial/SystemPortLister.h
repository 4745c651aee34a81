#pragma once

#include <string>

#include "PortLister.h"

// The serial ports the kernel's tty class lists (ttyS0, ttyUSB0 ...), read
// from sysfs alone: no device is opened, so listing never touches a port's
// lines. Terminals without hardware behind them (consoles, pseudo-terminals)
// and serial-core ports of unknown type (the unused ttyS slots) are left out.
class SystemPortLister : public PortLister {
public:
  explicit SystemPortLister(std::string ttyClassFolder = "/sys/class/tty");
  std::vector<std::string> portNames() const override;

private:
  std::string ttyClassFolder_;
};

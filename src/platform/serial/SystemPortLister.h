#pragma once

#include "PortLister.h"

// The ports libserialport finds (ttyS0, ttyUSB0 ...).
class SystemPortLister : public PortLister {
public:
  std::vector<std::string> portNames() const override;
};

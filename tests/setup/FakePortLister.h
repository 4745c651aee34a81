#pragma once
// A port list the test sets, or a list that cannot be read.

#include <string>
#include <vector>

#include "EComPort.h"
#include "PortLister.h"

class FakePortLister : public PortLister {
public:
  std::vector<std::string> names;
  int errorCode = 0;  // when set, reading the list fails with "Registry error"

  std::vector<std::string> portNames() const override {
    if (errorCode != 0) throw EComPort("Registry error", errorCode);
    return names;
  }
};

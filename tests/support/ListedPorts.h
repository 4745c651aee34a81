#pragma once
// A port list for tests: fixed names, or the "Registry error".

#include <cerrno>

#include "EComPort.h"
#include "PortLister.h"

class ListedPorts : public PortLister {
public:
  explicit ListedPorts(std::vector<std::string> names = {}, bool fails = false)
      : names(std::move(names)), fails(fails) {}
  std::vector<std::string> portNames() const override {
    if (fails) throw EComPort("Registry error", ENOENT);
    return names;
  }

  std::vector<std::string> names;
  bool fails;
};

#pragma once
// A port list for tests: fixed names, or the "Registry error".

#include <cerrno>

#include "EComPort.h"
#include "PortLister.h"

class ListedPorts : public PortLister {
public:
  explicit ListedPorts(std::vector<std::string> names = {}, bool fails = false)
      : names_(std::move(names)), fails_(fails) {}
  std::vector<std::string> portNames() const override {
    if (fails_) throw EComPort("Registry error", ENOENT);
    return names_;
  }

private:
  std::vector<std::string> names_;
  bool fails_;
};

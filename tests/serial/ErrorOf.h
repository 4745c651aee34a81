#pragma once

#include <functional>
#include <string>

#include "EComPort.h"

// The message of the component's error an operation raises, or "no error".
inline std::string errorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const EComPort& e) {
    return e.what();
  }
  return "no error";
}

#pragma once

#include <stdexcept>
#include <string>

// A property of a dialog's control could not be read while the dialog was being built.
class EReadError : public std::runtime_error {
public:
  // "Error reading <object>.<property>: <cause>"
  EReadError(const std::string& objectName, const std::string& propertyName,
             const std::string& cause);
};

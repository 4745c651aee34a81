#pragma once
// Raised when a settings file cannot be written.

#include <stdexcept>
#include <string>

class EIniFileException : public std::runtime_error {
public:
  explicit EIniFileException(const std::string& message);
};

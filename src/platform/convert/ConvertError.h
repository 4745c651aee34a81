#pragma once
// Raised when a text cannot be converted to a number.

#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
public:
  explicit EConvertError(const std::string& message);
};

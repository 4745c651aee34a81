#pragma once

#include <stdexcept>
#include <string>

// A failed serial operation: its text followed by the system's error number.
class EComPort : public std::runtime_error {
public:
  EComPort(const std::string& operationText, int errorCode);
  int ErrorCode() const { return errorCode_; }

private:
  int errorCode_;
};

#pragma once

#include <stdexcept>
#include <string>

// A failed serial operation: its text followed by the system's error number,
// and by what more there is to tell, if anything ("after 3 of 72 bytes").
class EComPort : public std::runtime_error {
public:
  EComPort(const std::string& operationText, int errorCode, const std::string& detail = {});
  int ErrorCode() const { return errorCode_; }

private:
  int errorCode_;
};

#include "EComPort.h"

EComPort::EComPort(const std::string& operationText, int errorCode)
    : std::runtime_error(operationText + " (win error code: " + std::to_string(errorCode) + ")"),
      errorCode_(errorCode) {}

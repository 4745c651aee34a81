#include "EComPort.h"

EComPort::EComPort(const std::string& operationText, int errorCode, const std::string& detail)
    : std::runtime_error(operationText + " (win error code: " + std::to_string(errorCode) + ")" +
                         (detail.empty() ? "" : " " + detail)),
      errorCode_(errorCode) {}

#include "EReadError.h"

EReadError::EReadError(const std::string& objectName, const std::string& propertyName,
                       const std::string& cause)
    : std::runtime_error("Error reading " + objectName + "." + propertyName + ": " + cause) {}

#include "IniFileException.h"

EIniFileException::EIniFileException(const std::string& message) : std::runtime_error(message) {}

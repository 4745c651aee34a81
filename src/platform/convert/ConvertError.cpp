/*
 * A runtime_error carrying the message StrToInt builds for text it rejects.
 */
#include "ConvertError.h"

EConvertError::EConvertError(const std::string& message) : std::runtime_error(message) {}

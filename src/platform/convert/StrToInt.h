#pragma once
// Text to 32-bit integer, accepting what the settings file may hold.

#include <cstdint>
#include <string>

// Leading blanks (space, tab), then either an optionally signed decimal in
// the int32 range, or an unsigned "$", "x", "X", "0x" or "0X" followed by one
// to eight hex digits whose 32 bits are taken as signed ("$FFFFFFFF" is -1).
// Anything else throws EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const std::string& text);

#pragma once
// A 64-bit 1-Wire ROM code in bus order: family byte first, CRC byte last.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using RomCode = std::array<uint8_t, 8>;

// Hex bytes, optionally separated by blanks, ':' or '-' ("01AABBCCDDEEFF2F",
// "01:AA:BB:CC:DD:EE:FF", "28 EE 94 F7 27 16 01"). Seven bytes get their CRC
// appended; eight are taken as they are, so a bad CRC can be given on purpose.
// Anything else (odd digit groups, other lengths, other characters) gives nullopt.
std::optional<RomCode> parseRomCode(std::string_view text);

// "01 AA BB CC DD EE FF 2F".
std::string formatRomCode(const RomCode& code);

bool romCodeCrcIsValid(const RomCode& code);

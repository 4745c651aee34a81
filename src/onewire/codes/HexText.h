#pragma once
// Bytes as upper-case hexadecimal digits, two a byte, no separators.

#include <cstddef>
#include <cstdint>
#include <string>

std::string HexText(const uint8_t* bytes, size_t count);
std::string HexText(uint8_t byte);

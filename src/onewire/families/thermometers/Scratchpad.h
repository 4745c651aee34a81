#pragma once
// A thermometer's 9-byte scratchpad as Read Scratchpad (0xBE) returns it: eight bytes
// and their CRC-8.

#include <array>
#include <cstdint>

using Scratchpad = std::array<uint8_t, 9>;

enum class ScratchpadCheck { Sound, CrcWrong, NoAnswer };

// All ones is no answer (an idle bus reads 1s); otherwise the last byte must be the
// CRC-8 of the first eight.
ScratchpadCheck CheckScratchpad(const Scratchpad& bytes);

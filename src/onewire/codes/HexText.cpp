/*
 * Turns bytes into upper-case hex text, high nibble first, two digits a byte.
 */
#include "HexText.h"

std::string HexText(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 0x0F]);
  }
  return text;
}

std::string HexText(uint8_t byte) { return HexText(&byte, 1); }

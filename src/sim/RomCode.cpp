#include "RomCode.h"

#include <cstdio>
#include <vector>

#include "OneWireCrc.h"

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ':' || c == '-'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Separators may only stand between whole bytes, so every group of digits must be even.
std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < text.size()) {
    if (isSeparator(text[i])) {
      ++i;
      continue;
    }
    const size_t groupStart = i;
    while (i < text.size() && !isSeparator(text[i])) ++i;
    const std::string_view group = text.substr(groupStart, i - groupStart);
    if (group.size() % 2 != 0) return std::nullopt;
    for (size_t d = 0; d < group.size(); d += 2) {
      const int high = hexValue(group[d]);
      const int low = hexValue(group[d + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
  }
  return bytes;
}

}  // namespace

std::optional<RomCode> parseRomCode(std::string_view text) {
  const auto bytes = parseHexBytes(text);
  if (!bytes || (bytes->size() != 7 && bytes->size() != 8)) return std::nullopt;
  RomCode code{};
  for (size_t i = 0; i < bytes->size(); ++i) code[i] = (*bytes)[i];
  if (bytes->size() == 7) code[7] = oneWireCrc8(code.data(), 7);
  return code;
}

std::string formatRomCode(const RomCode& code) {
  std::string text;
  char digits[4];
  for (size_t i = 0; i < code.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02X", code[i]);
    if (i > 0) text += ' ';
    text += digits;
  }
  return text;
}

bool romCodeCrcIsValid(const RomCode& code) { return oneWireCrc8(code.data(), 7) == code[7]; }

/*
 * Turns settings text into a 32-bit integer. parse skips leading blanks, then hands the rest to
 * the hex parser when a prefix is present, or else to the signed decimal parser. Each returns
 * nothing on any bad character, and StrToInt turns nothing into EConvertError. Nothing may follow
 * the digits, so "12 " fails.
 */
#include "StrToInt.h"

#include "ConvertError.h"

#include <optional>
#include <string_view>

namespace {

// Eight hex digits fill 32 bits; a ninth is refused even when it is a leading zero.
constexpr size_t kMaxHexDigits = 8;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<uint32_t> hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  return std::nullopt;
}

// Length of the hex prefix at the start of `text`, or 0 when there is none.
size_t hexPrefixLength(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) return 2;
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) return 1;
  return 0;
}

std::optional<int32_t> parseHexDigits(std::string_view digits) {
  // A prefix with no digits, such as "$" or "0x", fails here.
  if (digits.empty() || digits.size() > kMaxHexDigits) return std::nullopt;
  uint32_t bits = 0;
  for (char c : digits) {
    const auto value = hexDigitValue(c);
    if (!value) return std::nullopt;
    bits = bits << 4 | *value;
  }
  return static_cast<int32_t>(bits);  // two's complement: the 32 bits as signed
}

std::optional<int32_t> parseSignedDecimal(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // The magnitude may reach 2^31 only when negative.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (char c : text) {
    if (!isDecimalDigit(c)) return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::optional<int32_t> parse(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  // The prefix is tested first, so a sign before it ("-$10") goes to the decimal parser and fails
  // on "$".
  if (const size_t prefix = hexPrefixLength(text)) return parseHexDigits(text.substr(prefix));
  return parseSignedDecimal(text);
}

}  // namespace

int32_t StrToInt(const std::string& text) {
  if (const auto value = parse(text)) return *value;
  throw EConvertError("'" + text + "' is not a valid integer value");
}

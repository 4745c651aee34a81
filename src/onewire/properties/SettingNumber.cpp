#include "SettingNumber.h"

#include <charconv>

std::optional<int> ParseSettingNumber(std::string_view text) {
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  const bool plus = !hex && text.starts_with('+');
  if (hex || plus) text.remove_prefix(hex ? 2 : 1);
  // from_chars takes a minus of its own: after 0x or + it would be a second sign.
  if (text.empty() || ((hex || plus) && text.front() == '-')) return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, hex ? 16 : 10);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

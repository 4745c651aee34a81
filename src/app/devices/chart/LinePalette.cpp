#include "LinePalette.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Colours that tell apart on white, the most distinct first.
constexpr std::array<QRgb, LinePalette::kColourCount> kColours{
    0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b, 0xe377c2,
    0x7f7f7f, 0xbcbd22, 0x17becf, 0x393b79, 0xe7ba52, 0x637939, 0xad494a,
};

// FNV-1a: the same in every run, where qHash is seeded anew.
uint32_t stableHash(const QString& text) {
  uint32_t hash = 2166136261u;
  for (const char byte : text.toUtf8()) {
    hash ^= static_cast<uint8_t>(byte);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

QColor LinePalette::colourOf(const QString& device) {
  if (const auto found = taken_.find(device); found != taken_.end()) return QColor(kColours[found->second]);
  const int preferred = static_cast<int>(stableHash(device) % kColourCount);
  int index = preferred;  // shared when every colour is taken
  for (int step = 0; step < kColourCount; ++step) {
    const int candidate = (preferred + step) % kColourCount;
    if (std::none_of(taken_.begin(), taken_.end(), [&](const auto& t) { return t.second == candidate; })) {
      index = candidate;
      break;
    }
  }
  taken_[device] = index;
  return QColor(kColours[index]);
}

Qt::PenStyle LinePalette::dash(int index) {
  constexpr Qt::PenStyle kDashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
  return kDashes[index % 4];
}

#include "VerdictTone.h"

namespace {

constexpr double kTint = 0.3;  // enough to see, little enough to keep the text legible

QColor tinted(const QPalette& palette, const QColor& tint) {
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  auto mix = [](int from, int to) { return static_cast<int>(from + (to - from) * kTint + 0.5); };
  return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                mix(base.blue(), tint.blue()));
}

}  // namespace

QColor SuccessTone(const QPalette& palette) { return tinted(palette, QColor(40, 170, 60)); }

QColor WarningTone(const QPalette& palette) { return tinted(palette, QColor(230, 150, 0)); }

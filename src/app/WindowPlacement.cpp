#include "WindowPlacement.h"

#include <algorithm>

namespace {

int placedOnAxis(int start, int length, int areaStart, int areaLength) {
  const int lastFitting = areaStart + areaLength - length;
  return std::max(areaStart, std::min(start, lastFitting));
}

}  // namespace

QPoint placedInside(const QRect& designed, const QRect& available) {
  return {placedOnAxis(designed.left(), designed.width(), available.left(), available.width()),
          placedOnAxis(designed.top(), designed.height(), available.top(), available.height())};
}

#pragma once
// Where a window goes: at its designed place, moved as little as needed to lie
// wholly inside the screen's available area. A window larger than the area
// keeps its top left corner in it.

#include <QPoint>
#include <QRect>

QPoint placedInside(const QRect& designed, const QRect& available);

#pragma once
// Background tones that tell a sound reading from a doubtful one without
// words. They are mixed from the palette's own base colour, so a dark theme
// stays dark and its text stays legible.

#include <QColor>
#include <QPalette>

QColor SuccessTone(const QPalette& palette);
QColor WarningTone(const QPalette& palette);

#pragma once
// The readings chart's colours: a device keeps one colour in every plot, derived from its
// ROM code, so that it is the same from one run to the next; a colour another device on
// the chart has already taken passes on to the next free one. A device's several values
// in one plot differ by the line's dash.

#include <QColor>
#include <QString>
#include <Qt>
#include <map>

class LinePalette {
 public:
  static constexpr int kColourCount = 14;

  QColor colourOf(const QString& device);

  // Solid for a device's first line in a plot, then dashed, dotted, dash-dotted.
  static Qt::PenStyle dash(int index);

 private:
  std::map<QString, int> taken_;  // device, colour index
};

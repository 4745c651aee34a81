#pragma once
// What the readings chart draws, read off its Qt Charts widgets: every line by its
// legend, across the plots, its segments (split at gaps) joined.

#include <QAbstractAxis>
#include <QChartView>
#include <QLineSeries>
#include <QWidget>

#include <map>

struct ChartLine {
  QLineSeries* series = nullptr;  // its first segment, which holds the legend entry
  QChartView* plot = nullptr;
  QString unit;                   // the plot's value axis
  QList<QPointF> points;          // of every segment
  int segments = 0;
};

inline std::map<QString, ChartLine> ChartLines(QWidget* chart) {
  std::map<QString, ChartLine> lines;
  if (!chart) return lines;
  for (QChartView* plot : chart->findChildren<QChartView*>()) {
    for (QAbstractSeries* series : plot->chart()->series()) {
      auto* line = qobject_cast<QLineSeries*>(series);
      if (!line || series->type() != QAbstractSeries::SeriesTypeLine) continue;  // the pointer's marker
      ChartLine& found = lines[line->name()];
      if (!found.series) {
        found.series = line;
        found.plot = plot;
        for (QAbstractAxis* axis : series->attachedAxes())
          if (axis->orientation() == Qt::Vertical) found.unit = axis->titleText();
      }
      found.points += line->points();
      ++found.segments;
    }
  }
  return lines;
}

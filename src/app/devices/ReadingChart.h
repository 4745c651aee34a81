#pragma once
// The chart of the session's readings, as the chart module draws it. The module is
// loaded when the chart is first needed, so that the program starts without the
// chart library; this interface speaks only Qt's own types across that seam.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

class QWidget;

class ReadingChart {
 public:
  virtual ~ReadingChart() = default;

  // The chart's widget, owned by the parent it was created with.
  virtual QWidget* view() = 0;
  // A line, `key` naming it, replaced whole. Points: x in ms since the epoch, y in
  // `unit` ("°C", "V"), which picks the line's axis: each unit has its own.
  virtual void setLine(const QString& key, const QString& legend, const QString& unit,
                       const QList<QPointF>& points) = 0;
  // One more point on a line (a new line when there is none), dropping the points of
  // every line before `keepFrom` (ms since the epoch).
  virtual void addPoint(const QString& key, const QString& legend, const QString& unit, QPointF point,
                        double keepFrom) = 0;
  virtual void setLegend(const QString& key, const QString& legend) = 0;
  // The chart as a file of the given format: "png" or "svg".
  virtual QByteArray image(const QByteArray& format) = 0;
};

// What the module exports under kReadingChartFactory.
using ReadingChartFactory = ReadingChart* (*)(QWidget* parent);
inline constexpr char kReadingChartFactory[] = "tessikCreateReadingChart";

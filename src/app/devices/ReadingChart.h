#pragma once
// The chart of the session's readings, as the chart module draws it. The module is
// loaded when the chart is first needed, so that the program starts without the
// chart library; this interface speaks only Qt's own types across that seam.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class ReadingChart {
 public:
  virtual ~ReadingChart() = default;

  // The chart's widget, owned by the parent it was created with: one plot a unit, stacked
  // on one time axis.
  virtual QWidget* view() = 0;
  // A line, `key` naming it, replaced whole: the device's ROM code, then a blank and the
  // value's name for a device with several. The code picks the line's colour, the same in
  // every plot and every run. Points: x in ms since the epoch, y in `unit` ("°C", "V",
  // "%", "counts"), which picks the line's plot.
  virtual void setLine(const QString& key, const QString& legend, const QString& unit,
                       const QList<QPointF>& points) = 0;
  // One more point on a line (a new line when there is none), dropping the points of
  // every line before `keepFrom` (ms since the epoch).
  virtual void addPoint(const QString& key, const QString& legend, const QString& unit, QPointF point,
                        double keepFrom) = 0;
  virtual void setLegend(const QString& key, const QString& legend) = 0;
  // The unit the temperatures' lines come in ("°C", "°F", "K"): the empty chart's plot.
  virtual void setTemperatureUnit(const QString& unit) = 0;
  // How much time is shown, ending at the newest point, until zoomed.
  virtual void setSpan(qint64 ms) = 0;
  virtual void resetZoom() = 0;
  // Lines hidden from the plots (their legend entries stay, to show them again), and what
  // is told when a click on a legend entry hides or shows one.
  virtual void setHidden(const QStringList& keys) = 0;
  virtual void onHiddenChanged(std::function<void(const QString& key, bool hidden)> changed) = 0;
  // The chart as a file of the given format: "png" or "svg", its times with their date.
  virtual QByteArray image(const QByteArray& format) = 0;
};

// What the module exports under kReadingChartFactory.
using ReadingChartFactory = ReadingChart* (*)(QWidget* parent);
inline constexpr char kReadingChartFactory[] = "tessikCreateReadingChart";

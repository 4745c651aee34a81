#pragma once
// The readings chart drawn with Qt Charts: one plot a unit (°C, V, %, counts), stacked on
// one time axis of local time; lines without markers, a point marked and told when the
// pointer is near it; round ticks; a click on a legend entry hides or shows its line; a
// dragged rectangle or the wheel zooms the time shown, in every plot at once; a gap in
// the readings stays a gap.

#include <QList>
#include <QMargins>
#include <QPen>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "LinePalette.h"
#include "ReadingChart.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QVBoxLayout;

class QtReadingChart : public ReadingChart {
 public:
  explicit QtReadingChart(QWidget* parent);

  QWidget* view() override;
  void setLine(const QString& key, const QString& legend, const QString& unit,
               const QList<QPointF>& points) override;
  void addPoint(const QString& key, const QString& legend, const QString& unit, QPointF point,
                double keepFrom) override;
  void setLegend(const QString& key, const QString& legend) override;
  void setTemperatureUnit(const QString& unit) override;
  void setSpan(qint64 ms) override;
  void resetZoom() override;
  void setHidden(const QStringList& keys) override;
  void onHiddenChanged(std::function<void(const QString& key, bool hidden)> changed) override;
  QByteArray image(const QByteArray& format) override;

 private:
  struct Plot {
    QChart* chart;
    QChartView* view;
    QDateTimeAxis* time;
    QValueAxis* values;
    QScatterSeries* marker;  // the point nearest the pointer
    QMargins aligning;       // added to the margins so that the plots' areas line up
  };
  struct Line {
    QString key;
    QString unit;
    QString legend;
    QList<QPointF> points;
    std::vector<QLineSeries*> segments;  // split at gaps; the first holds the legend entry
    QPen pen;
  };

  Plot& plotFor(const QString& unit);
  Line& line(const QString& key, const QString& legend, const QString& unit);
  QLineSeries* newSegment(Line& line);
  void append(Line& line, QPointF point);
  void dropBefore(double keepFrom);
  void toggle(Line& line);
  void applyHidden(Line& line);
  void fit();
  std::pair<double, double> shownTime() const;
  void fitValues(const QString& unit, Plot& plot, std::pair<double, double> time);
  void alignPlots();
  void zoomTo(double first, double last);
  void wheelZoom(Plot& plot, QPointF at, int delta);
  void showTip(const Line& line, QPointF near, bool entered);

  QWidget* container_;   // scrolls the plots
  QWidget* plotsArea_;   // holds them, one under the other
  QVBoxLayout* layout_;
  std::map<QString, Plot> plots_;  // by unit
  QString temperatureUnit_;        // the plot shown while there is no line
  std::map<QString, Line> lines_;  // by key
  LinePalette palette_;
  std::set<QString> hidden_;
  std::function<void(const QString&, bool)> hiddenChanged_;
  qint64 spanMs_ = 3600 * 1000;
  std::optional<std::pair<double, double>> zoom_;
  bool fitting_ = false;  // the ranges being set here, not by a zoom
  bool withDate_ = false;
  bool alignPending_ = false;
};

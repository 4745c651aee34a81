#pragma once
// The readings chart drawn with Qt Charts: one line a value, local time across, °C up
// on the left and each other unit on an axis of its own on the right; pointing at a
// point tells its time and value.

#include <map>

#include "ReadingChart.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

class QtReadingChart : public ReadingChart {
 public:
  explicit QtReadingChart(QWidget* parent);

  QWidget* view() override;
  void setLine(const QString& key, const QString& legend, const QString& unit,
               const QList<QPointF>& points) override;
  void addPoint(const QString& key, const QString& legend, const QString& unit, QPointF point,
                double keepFrom) override;
  void setLegend(const QString& key, const QString& legend) override;
  QByteArray image(const QByteArray& format) override;

 private:
  struct Line {
    QLineSeries* series;
    QString unit;
  };

  QLineSeries* line(const QString& key, const QString& legend, const QString& unit);
  QValueAxis* axisFor(const QString& unit);
  void dropBefore(double keepFrom);
  void fitAxes();
  void showTip(const Line& line, QPointF near, bool entered);

  QChart* chart_;
  QChartView* view_;
  QDateTimeAxis* timeAxis_;
  std::map<QString, QValueAxis*> valueAxes_;  // by unit
  std::map<QString, Line> lines_;
};

#pragma once
// The Devices window's chart: keeps the session's readings of the last 24 hours and
// draws them once it is first shown, loading the chart module only then, so that
// the program starts as fast as without it.

#include <QWidget>
#include <chrono>
#include <map>
#include <memory>

#include "ReadingChart.h"

class QLabel;

class ReadingChartBox : public QWidget {
 public:
  static constexpr std::chrono::hours kKept{24};

  explicit ReadingChartBox(QWidget* parent = nullptr);
  ~ReadingChartBox() override;

  // Which line a reading goes on: a device's (`device`, its ROM code) and which of its
  // values, by its property name; a temperature has none, so that a thermometer's line
  // is named by the device alone. `unit` picks the axis.
  struct LineId {
    QString device;
    QString value;
    QString unit;
  };

  // `legend` names the device in the legend; a value's name follows it.
  void addReading(const LineId& id, const QString& legend, std::chrono::system_clock::time_point time,
                  double value);
  // The legend of every line of the device.
  void setLegend(const QString& device, const QString& legend);
  // The chart as a "png" or "svg" file; loads the chart if it was never shown.
  // Throws when the chart module cannot be loaded.
  QByteArray image(const QByteArray& format);
  // Null until the chart is first shown (or saved).
  QWidget* chartView() const { return chart_ ? chart_->view() : nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Line {
    LineId id;
    QString legend;  // the device's, without the value's name
    QList<QPointF> points;
  };
  static QString keyOf(const LineId& id);
  static QString legendOf(const Line& line);
  bool load();

  std::map<QString, Line> lines_;
  std::unique_ptr<ReadingChart> chart_;
  QString loadProblem_;
  QLabel* problem_;
};

#pragma once
// The Devices window's chart: keeps the session's readings of the last 24 hours and
// draws them once it is first shown, loading the chart module only then, so that
// the program starts as fast as without it. Above it, the span shown (10 minutes to 24
// hours) and "Reset zoom"; the span and the lines hidden from the legend are kept in
// the settings file's [Devices].

#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ReadingChart.h"
#include "TemperatureUnit.h"

class QComboBox;
class QLabel;
class QPushButton;

class ReadingChartBox : public QWidget {
 public:
  static constexpr std::chrono::hours kKept{24};

  // Runs a handler of the box's own controls, so that an error (a settings file that
  // cannot be written) reaches no Qt frame.
  using Guard = std::function<void(const std::function<void()>&)>;

  // Without a settings file nothing is kept.
  explicit ReadingChartBox(std::string iniPath = {}, Guard guard = {}, QWidget* parent = nullptr);
  ~ReadingChartBox() override;

  // Which line a reading goes on: a device's (`device`, its ROM code) and which of its
  // values, by its property name; a thermometer's temperature has none, so that its line
  // is named by the device alone. `unit` picks the plot.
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
  // The temperatures (given and kept in °C) drawn in `unit`: every line so far again, and
  // the plot titled so.
  void setTemperatureUnit(TemperatureUnit unit);
  // The chart as a "png" or "svg" file; loads the chart if it was never shown.
  // Throws when the chart module cannot be loaded.
  QByteArray image(const QByteArray& format);
  // Null until the chart is first shown (or saved).
  QWidget* chartView() const { return chart_ ? chart_->view() : nullptr; }

  QComboBox* Span;
  QPushButton* ResetZoomButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Line {
    LineId id;
    QString legend;  // the device's, without the value's name
    QList<QPointF> points;
  };
  static QString keyOf(const LineId& id);
  QString shownUnit(const LineId& id) const;
  QPointF shownPoint(const LineId& id, QPointF point) const;
  void drawLine(const QString& key, const Line& line);
  static QString legendOf(const Line& line);
  bool load();
  qint64 spanMs() const;
  void hiddenChanged(const QString& key, bool hidden);
  void loadSettings();
  void saveSettings() const;
  void guarded(const std::function<void()>& handler) const;

  std::string iniPath_;
  Guard guard_;
  std::map<QString, Line> lines_;
  QStringList hidden_;
  TemperatureUnit temperatureUnit_;
  std::unique_ptr<ReadingChart> chart_;
  QString loadProblem_;
  QLabel* problem_;
};

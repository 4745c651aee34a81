#include "ReadingChartBox.h"

#include <QLabel>
#include <QLibrary>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

double msSinceEpoch(std::chrono::system_clock::time_point time) {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// Loaded once and kept for the whole run: the charts made from it use its code.
ReadingChartFactory chartFactory(QString& problem) {
  static QLibrary library(QStringLiteral(TESSIK_CHART_MODULE));
  static const auto factory =
      reinterpret_cast<ReadingChartFactory>(library.resolve(kReadingChartFactory));
  if (!factory) problem = library.errorString();
  return factory;
}

}  // namespace

ReadingChartBox::ReadingChartBox(QWidget* parent) : QWidget(parent), problem_(new QLabel) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(problem_);
  problem_->hide();
}

ReadingChartBox::~ReadingChartBox() = default;

void ReadingChartBox::showEvent(QShowEvent* event) {
  load();
  QWidget::showEvent(event);
}

bool ReadingChartBox::load() {
  if (chart_) return true;
  if (!loadProblem_.isEmpty()) return false;
  const ReadingChartFactory factory = chartFactory(loadProblem_);
  if (!factory) {
    problem_->setText(QStringLiteral("The chart cannot be shown: ") + loadProblem_);
    problem_->show();
    return false;
  }
  chart_.reset(factory(this));
  layout()->addWidget(chart_->view());
  for (const auto& [key, line] : lines_) chart_->setLine(key, legendOf(line), line.id.unit, line.points);
  return true;
}

QString ReadingChartBox::keyOf(const LineId& id) {
  return id.value.isEmpty() ? id.device : id.device + ' ' + id.value;
}

QString ReadingChartBox::legendOf(const Line& line) {
  return line.id.value.isEmpty() ? line.legend : line.legend + ' ' + line.id.value;
}

void ReadingChartBox::addReading(const LineId& id, const QString& legend,
                                 std::chrono::system_clock::time_point time, double value) {
  const QPointF point(msSinceEpoch(time), value);
  const double keepFrom = msSinceEpoch(time - kKept);
  const QString key = keyOf(id);
  Line& line = lines_[key];
  line.id = id;
  line.legend = legend;
  line.points.append(point);
  for (auto& [other, kept] : lines_) {
    qsizetype old = 0;
    while (old < kept.points.size() && kept.points[old].x() < keepFrom) ++old;
    kept.points.remove(0, old);
  }
  if (chart_) chart_->addPoint(key, legendOf(line), id.unit, point, keepFrom);
}

void ReadingChartBox::setLegend(const QString& device, const QString& legend) {
  for (auto& [key, line] : lines_) {
    if (line.id.device != device || line.legend == legend) continue;
    line.legend = legend;
    if (chart_) chart_->setLegend(key, legendOf(line));
  }
}

QByteArray ReadingChartBox::image(const QByteArray& format) {
  if (!load()) throw std::runtime_error(("The chart cannot be drawn: " + loadProblem_).toStdString());
  return chart_->image(format);
}

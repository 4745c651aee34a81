#include "QtReadingChart.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace {

const QSize kImageSizeUnshown(800, 450);  // a chart saved before it was ever on screen
const QString kCelsius = QStringLiteral("°C");

QString pointText(const QString& legend, QPointF point, const QString& unit) {
  return legend + '\n' +
         QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x())).toString("HH:mm:ss.zzz") +
         QStringLiteral("  ") + QString::number(point.y(), 'g', 10) + ' ' + unit;
}

}  // namespace

QtReadingChart::QtReadingChart(QWidget* parent)
    : chart_(new QChart), view_(new QChartView(chart_, parent)), timeAxis_(new QDateTimeAxis) {
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setMinimumHeight(160);
  view_->setFocusPolicy(Qt::NoFocus);  // nothing in it takes keys
  chart_->setMargins(QMargins(4, 4, 4, 4));
  chart_->legend()->setAlignment(Qt::AlignRight);
  timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));  // local time, as QDateTime gives it
  timeAxis_->setTickCount(5);
  chart_->addAxis(timeAxis_, Qt::AlignBottom);
  axisFor(kCelsius);  // the thermometers' axis is there before their first reading
  fitAxes();
}

QWidget* QtReadingChart::view() { return view_; }

QValueAxis* QtReadingChart::axisFor(const QString& unit) {
  if (const auto found = valueAxes_.find(unit); found != valueAxes_.end()) return found->second;
  auto* axis = new QValueAxis;
  axis->setTitleText(unit);
  axis->setLabelFormat(unit == kCelsius ? QStringLiteral("%.1f") : QStringLiteral("%.2f"));
  chart_->addAxis(axis, unit == kCelsius ? Qt::AlignLeft : Qt::AlignRight);
  valueAxes_[unit] = axis;
  return axis;
}

QLineSeries* QtReadingChart::line(const QString& key, const QString& legend, const QString& unit) {
  if (const auto found = lines_.find(key); found != lines_.end()) return found->second.series;
  auto* series = new QLineSeries;
  series->setName(legend);
  series->setPointsVisible(true);  // something to point at
  series->setMarkerSize(5);
  chart_->addSeries(series);
  series->attachAxis(timeAxis_);
  series->attachAxis(axisFor(unit));
  const Line& made = lines_[key] = Line{series, unit};
  QObject::connect(series, &QLineSeries::hovered, view_,
                   [this, &made](const QPointF& near, bool entered) { showTip(made, near, entered); });
  return series;
}

void QtReadingChart::setLine(const QString& key, const QString& legend, const QString& unit,
                             const QList<QPointF>& points) {
  QLineSeries* series = line(key, legend, unit);
  series->setName(legend);
  series->replace(points);
  fitAxes();
}

void QtReadingChart::addPoint(const QString& key, const QString& legend, const QString& unit, QPointF point,
                              double keepFrom) {
  line(key, legend, unit)->append(point);
  dropBefore(keepFrom);
  fitAxes();
}

void QtReadingChart::setLegend(const QString& key, const QString& legend) {
  if (const auto found = lines_.find(key); found != lines_.end()) found->second.series->setName(legend);
}

// Points come in time order, so the old ones are at the front.
void QtReadingChart::dropBefore(double keepFrom) {
  for (auto& [key, line] : lines_) {
    int old = 0;
    while (old < line.series->count() && line.series->at(old).x() < keepFrom) ++old;
    if (old > 0) line.series->removePoints(0, old);
  }
}

// The time axis spans every line; each value axis the lines of its unit.
void QtReadingChart::fitAxes() {
  constexpr double kNone = std::numeric_limits<double>::max();
  double first = kNone, last = std::numeric_limits<double>::lowest();
  std::map<QString, std::pair<double, double>> ranges;  // by unit
  for (const auto& [key, line] : lines_) {
    if (line.series->count() == 0) continue;
    first = std::min(first, line.series->at(0).x());
    last = std::max(last, line.series->at(line.series->count() - 1).x());
    auto& [low, high] = ranges.try_emplace(line.unit, kNone, std::numeric_limits<double>::lowest()).first->second;
    for (const QPointF& point : line.series->points()) {
      low = std::min(low, point.y());
      high = std::max(high, point.y());
    }
  }
  if (first > last) {  // no point yet: the next minute
    first = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    last = first + 60000;
  }
  if (last - first < 1000) last = first + 1000;  // one point still has a time span
  timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first)),
                      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last)));
  for (const auto& [unit, axis] : valueAxes_) {
    const auto range = ranges.find(unit);
    // An axis without points is hidden, but for an empty chart's °C.
    axis->setVisible(range != ranges.end() || (unit == kCelsius && ranges.empty()));
    if (range == ranges.end()) {
      axis->setRange(0, unit == kCelsius ? 30 : 5);
      continue;
    }
    const auto [low, high] = range->second;
    const double pad = std::max(unit == kCelsius ? 0.5 : 0.05, (high - low) * 0.05);
    axis->setRange(low - pad, high + pad);
  }
}

// The point nearest in time to where the pointer touched the line.
void QtReadingChart::showTip(const Line& line, QPointF near, bool entered) {
  const QLineSeries& series = *line.series;
  if (!entered || series.count() == 0) {
    QToolTip::hideText();
    return;
  }
  const QList<QPointF> points = series.points();
  const auto after = std::lower_bound(points.begin(), points.end(), near.x(),
                                      [](const QPointF& point, double x) { return point.x() < x; });
  auto nearest = after == points.end() ? after - 1 : after;
  if (after != points.begin() && after != points.end() &&
      near.x() - (after - 1)->x() < after->x() - near.x())
    nearest = after - 1;
  QToolTip::showText(QCursor::pos(), pointText(series.name(), *nearest, line.unit), view_);
}

QByteArray QtReadingChart::image(const QByteArray& format) {
  if (!view_->isVisible() && view_->size().width() < 200) view_->resize(kImageSizeUnshown);
  const QSize size = view_->size();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (format == "svg") {
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QStringLiteral("Readings"));
    QPainter painter(&generator);
    view_->render(&painter);
  } else {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
      QPainter painter(&picture);
      view_->render(&painter);
    }
    picture.save(&buffer, "PNG");
  }
  return bytes;
}

extern "C" Q_DECL_EXPORT ReadingChart* tessikCreateReadingChart(QWidget* parent) {
  return new QtReadingChart(parent);
}

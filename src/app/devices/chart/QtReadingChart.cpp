#include "QtReadingChart.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QScrollArea>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

#include "ChartTicks.h"

namespace {

const QSize kImageSizeUnshown(800, 450);  // a chart saved before it was ever on screen
constexpr int kPlotHeight = 170;           // the labels of two ticks and a time fit
constexpr QMargins kPlotMargins(4, 2, 4, 2);
const QString kCelsius = QStringLiteral("°C");
constexpr double kGapFloorMs = 10'000;
constexpr double kGapFactor = 3;

// The plots from the top: temperatures first, then volts, humidity and counts.
int unitRank(const QString& unit) {
  const QStringList temperatures{kCelsius, QStringLiteral("°F"), QStringLiteral("K")};
  if (temperatures.contains(unit)) return 0;
  const QStringList order{QStringLiteral("V"), QStringLiteral("%"), QStringLiteral("counts")};
  const auto at = order.indexOf(unit);
  return at < 0 ? static_cast<int>(order.size()) + 1 : static_cast<int>(at) + 1;
}

QString pointText(const QString& legend, QPointF point, const QString& unit) {
  return legend + '\n' +
         QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x())).toString("HH:mm:ss.zzz") +
         QStringLiteral("  ") + QString::number(point.y(), 'g', 10) + ' ' + unit;
}

// A pause in the readings three times longer than the one before it, and longer than
// any reading interval a user sets lightly, is drawn as a gap rather than bridged.
bool isGap(const QList<QPointF>& points, QPointF next) {
  const qsizetype n = points.size();
  if (n < 2) return false;
  const double before = points[n - 1].x() - points[n - 2].x();
  const double pause = next.x() - points[n - 1].x();
  return pause > kGapFloorMs && pause > kGapFactor * before;
}

// A chart view that hands its wheel to the chart as a zoom of the time shown.
class PlotView : public QChartView {
 public:
  PlotView(QChart* chart, std::function<void(QPointF, int)> wheel) : QChartView(chart), wheel_(std::move(wheel)) {}

 protected:
  void wheelEvent(QWheelEvent* event) override {
    wheel_(event->position(), event->angleDelta().y());
    event->accept();
  }

 private:
  std::function<void(QPointF, int)> wheel_;
};

}  // namespace

// The plots scroll when the window gives them less room than they need to be read.
QtReadingChart::QtReadingChart(QWidget* parent) : container_(new QScrollArea(parent)), layout_(new QVBoxLayout) {
  plotsArea_ = new QWidget;
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  plotsArea_->setLayout(layout_);
  auto* scroll = static_cast<QScrollArea*>(container_);
  scroll->setWidget(plotsArea_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);  // nothing in it takes keys
  container_->setMinimumHeight(kPlotHeight);
  setTemperatureUnit(kCelsius);
}

QWidget* QtReadingChart::view() { return container_; }

QtReadingChart::Plot& QtReadingChart::plotFor(const QString& unit) {
  if (const auto found = plots_.find(unit); found != plots_.end()) return found->second;
  auto* chart = new QChart;
  chart->setMargins(kPlotMargins);
  chart->legend()->setAlignment(Qt::AlignRight);
  auto* view = new PlotView(chart, [this, unit](QPointF at, int delta) { wheelZoom(plots_.at(unit), at, delta); });
  view->setRenderHint(QPainter::Antialiasing);
  view->setFocusPolicy(Qt::NoFocus);  // nothing in it takes keys
  view->setRubberBand(QChartView::HorizontalRubberBand);
  view->setMinimumHeight(kPlotHeight);
  auto* time = new QDateTimeAxis;
  auto* values = new QValueAxis;
  values->setTitleText(unit);
  values->setTickType(QValueAxis::TicksDynamic);
  chart->addAxis(time, Qt::AlignBottom);
  chart->addAxis(values, Qt::AlignLeft);
  auto* marker = new QScatterSeries;
  marker->setMarkerSize(8);
  chart->addSeries(marker);
  marker->attachAxis(time);
  marker->attachAxis(values);
  for (QLegendMarker* entry : chart->legend()->markers(marker)) entry->setVisible(false);
  // A rectangle dragged over one plot zooms them all.
  QObject::connect(time, &QDateTimeAxis::rangeChanged, container_, [this](const QDateTime& from, const QDateTime& to) {
    if (!fitting_) zoomTo(static_cast<double>(from.toMSecsSinceEpoch()), static_cast<double>(to.toMSecsSinceEpoch()));
  });
  // Axis labels and legends of other widths would shift its time axis against the others'.
  QObject::connect(chart, &QChart::plotAreaChanged, container_, [this] {
    if (alignPending_) return;
    alignPending_ = true;
    QMetaObject::invokeMethod(container_, [this] { alignPlots(); }, Qt::QueuedConnection);
  });
  // Placed among the others by its rank.
  int at = 0;
  for (const auto& [other, plot] : plots_) at += unitRank(other) < unitRank(unit) ? 1 : 0;
  layout_->insertWidget(at, view, 1);
  return plots_.emplace(unit, Plot{chart, view, time, values, marker}).first->second;
}

QtReadingChart::Line& QtReadingChart::line(const QString& key, const QString& legend, const QString& unit) {
  if (const auto found = lines_.find(key); found != lines_.end()) return found->second;
  const QString device = key.section(' ', 0, 0);
  int sameDevice = 0;
  for (const auto& [other, line] : lines_) sameDevice += line.unit == unit && other.section(' ', 0, 0) == device;
  Line& made = lines_[key] = Line{key, unit, legend, {}, {}, QPen(palette_.colourOf(device), 2)};
  made.pen.setStyle(LinePalette::dash(sameDevice));
  newSegment(made);
  return made;
}

QLineSeries* QtReadingChart::newSegment(Line& line) {
  Plot& plot = plotFor(line.unit);
  auto* series = new QLineSeries;
  series->setName(line.legend);
  series->setPen(line.pen);
  plot.chart->addSeries(series);
  series->attachAxis(plot.time);
  series->attachAxis(plot.values);
  const QString key = line.key;
  QObject::connect(series, &QLineSeries::hovered, container_, [this, key](const QPointF& near, bool entered) {
    showTip(lines_.at(key), near, entered);
  });
  const QList<QLegendMarker*> entries = plot.chart->legend()->markers(series);
  if (!line.segments.empty()) {
    for (QLegendMarker* entry : entries) entry->setVisible(false);  // one entry a line
  } else {
    for (QLegendMarker* entry : entries)
      QObject::connect(entry, &QLegendMarker::clicked, container_, [this, key] { toggle(lines_.at(key)); });
  }
  line.segments.push_back(series);
  applyHidden(line);
  return series;
}

void QtReadingChart::setLine(const QString& key, const QString& legend, const QString& unit,
                             const QList<QPointF>& points) {
  // Temperatures shown in another unit: the line moves to that unit's plot.
  if (const auto found = lines_.find(key); found != lines_.end() && found->second.unit != unit) {
    QChart* old = plotFor(found->second.unit).chart;
    for (QLineSeries* segment : found->second.segments) {
      old->removeSeries(segment);
      delete segment;
    }
    lines_.erase(found);
  }
  Line& kept = line(key, legend, unit);
  kept.legend = legend;
  for (size_t i = 1; i < kept.segments.size(); ++i) {
    plotFor(unit).chart->removeSeries(kept.segments[i]);
    delete kept.segments[i];
  }
  kept.segments.resize(1);
  kept.segments[0]->clear();
  kept.segments[0]->setName(legend);
  kept.points.clear();
  for (const QPointF& point : points) append(kept, point);
  fit();
}

void QtReadingChart::addPoint(const QString& key, const QString& legend, const QString& unit, QPointF point,
                              double keepFrom) {
  append(line(key, legend, unit), point);
  dropBefore(keepFrom);
  fit();
}

void QtReadingChart::append(Line& line, QPointF point) {
  QLineSeries* segment = isGap(line.points, point) ? newSegment(line) : line.segments.back();
  segment->append(point);
  line.points.append(point);
}

// The thermometers' plot is there before their first reading.
void QtReadingChart::setTemperatureUnit(const QString& unit) {
  temperatureUnit_ = unit;
  plotFor(unit);
  fit();
}

void QtReadingChart::setLegend(const QString& key, const QString& legend) {
  if (const auto found = lines_.find(key); found != lines_.end()) {
    found->second.legend = legend;
    for (QLineSeries* segment : found->second.segments) segment->setName(legend);
  }
}

// Points come in time order, so the old ones are at the front of the first segments.
void QtReadingChart::dropBefore(double keepFrom) {
  for (auto& [key, line] : lines_) {
    qsizetype old = 0;
    while (old < line.points.size() && line.points[old].x() < keepFrom) ++old;
    if (old == 0) continue;
    line.points.remove(0, old);
    for (QLineSeries* segment : line.segments) {
      const qsizetype here = std::min<qsizetype>(old, segment->count());
      segment->removePoints(0, static_cast<int>(here));
      old -= here;
      if (old == 0) break;
    }
  }
}

void QtReadingChart::setSpan(qint64 ms) {
  spanMs_ = std::max<qint64>(ms, 60'000);
  fit();
}

void QtReadingChart::resetZoom() {
  zoom_.reset();
  fit();
}

void QtReadingChart::setHidden(const QStringList& keys) {
  hidden_ = std::set<QString>(keys.begin(), keys.end());
  for (auto& [key, line] : lines_) applyHidden(line);
  fit();
}

void QtReadingChart::onHiddenChanged(std::function<void(const QString&, bool)> changed) {
  hiddenChanged_ = std::move(changed);
}

void QtReadingChart::toggle(Line& line) {
  const bool hide = !hidden_.contains(line.key);
  if (hide) hidden_.insert(line.key);
  else hidden_.erase(line.key);
  applyHidden(line);
  fit();
  if (hiddenChanged_) hiddenChanged_(line.key, hide);
}

// A hidden line keeps its legend entry, dimmed, to be clicked back.
void QtReadingChart::applyHidden(Line& line) {
  const bool hidden = hidden_.contains(line.key);
  for (QLineSeries* segment : line.segments) segment->setVisible(!hidden);
  QChart* chart = plotFor(line.unit).chart;
  for (QLegendMarker* entry : chart->legend()->markers(line.segments.front())) {
    entry->setVisible(true);
    QColor label = chart->legend()->labelColor();
    label.setAlphaF(hidden ? 0.4f : 1.0f);
    entry->setLabelBrush(label);
    QColor swatch = line.pen.color();
    swatch.setAlphaF(hidden ? 0.25f : 1.0f);
    entry->setBrush(swatch);
  }
}

// The time shown: the zoom, or the span up to the newest point.
std::pair<double, double> QtReadingChart::shownTime() const {
  if (zoom_) return *zoom_;
  double newest = std::numeric_limits<double>::lowest();
  for (const auto& [key, line] : lines_)
    if (!line.points.isEmpty()) newest = std::max(newest, line.points.back().x());
  if (newest == std::numeric_limits<double>::lowest()) newest = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
  return {newest - static_cast<double>(spanMs_), newest};
}

// Every plot on the same round times; a plot without a line is not shown (but for an
// empty chart's °C).
void QtReadingChart::fit() {
  fitting_ = true;
  const auto [from, to] = shownTime();
  const TimeTicks ticks = RoundTimeTicks(static_cast<qint64>(from), static_cast<qint64>(to), withDate_);
  for (auto& [unit, plot] : plots_) {
    const bool used = std::any_of(lines_.begin(), lines_.end(), [&](const auto& l) { return l.second.unit == unit; });
    plot.view->setVisible(used || (unit == temperatureUnit_ && lines_.empty()));
    plot.time->setRange(QDateTime::fromMSecsSinceEpoch(ticks.first), QDateTime::fromMSecsSinceEpoch(ticks.last));
    plot.time->setTickCount(ticks.count);
    plot.time->setFormat(ticks.format);
    fitValues(unit, plot, {static_cast<double>(ticks.first), static_cast<double>(ticks.last)});
  }
  fitting_ = false;
}

// Round ticks around the shown points of the lines not hidden.
void QtReadingChart::fitValues(const QString& unit, Plot& plot, std::pair<double, double> time) {
  double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
  for (const auto& [key, line] : lines_) {
    if (line.unit != unit || hidden_.contains(key)) continue;
    for (const QPointF& point : line.points) {
      if (point.x() < time.first || point.x() > time.second) continue;
      low = std::min(low, point.y());
      high = std::max(high, point.y());
    }
  }
  if (low > high) {  // nothing in view
    low = 0;
    high = unitRank(unit) == unitRank(kCelsius) ? 30 : 5;
  }
  const ValueTicks ticks = RoundValueTicks(low, high);
  plot.values->setTickAnchor(ticks.low);
  plot.values->setTickInterval(ticks.step);
  plot.values->setRange(ticks.low, ticks.high);
  plot.values->setLabelFormat(QStringLiteral("%.") + QString::number(ticks.decimals) + 'f');
}

// Every plot shown gets the widest left side (value labels, title) and right side (legend)
// of them all, so that one time stands above another; a change of that moves them again.
void QtReadingChart::alignPlots() {
  alignPending_ = false;
  int left = 0, right = 0;
  const auto naturalLeft = [](const Plot& plot) {
    return static_cast<int>(plot.chart->plotArea().left()) - plot.aligning.left();
  };
  const auto naturalRight = [](const Plot& plot) {
    return static_cast<int>(plot.chart->size().width() - plot.chart->plotArea().right()) - plot.aligning.right();
  };
  for (const auto& [unit, plot] : plots_) {
    if (!plot.view->isVisibleTo(plotsArea_)) continue;
    left = std::max(left, naturalLeft(plot));
    right = std::max(right, naturalRight(plot));
  }
  for (auto& [unit, plot] : plots_) {
    if (!plot.view->isVisibleTo(plotsArea_)) continue;
    const QMargins aligning(left - naturalLeft(plot), 0, right - naturalRight(plot), 0);
    if (aligning == plot.aligning) continue;
    plot.aligning = aligning;
    plot.chart->setMargins(kPlotMargins + aligning);
  }
}

void QtReadingChart::zoomTo(double first, double last) {
  if (!(last > first)) return;
  zoom_ = {first, last};
  fit();
}

// Toward the time under the pointer: in with the wheel turned away, out toward the user.
void QtReadingChart::wheelZoom(Plot& plot, QPointF at, int delta) {
  if (delta == 0) return;
  const auto [from, to] = shownTime();
  const double x = plot.chart->mapToValue(plot.view->mapToScene(at.toPoint()), plot.marker).x();
  const double centre = x > from && x < to ? x : (from + to) / 2;
  const double factor = delta > 0 ? 0.8 : 1.25;
  zoomTo(centre - (centre - from) * factor, centre + (to - centre) * factor);
}

// The point nearest in time to where the pointer touched the line: marked and told.
void QtReadingChart::showTip(const Line& line, QPointF near, bool entered) {
  Plot& plot = plotFor(line.unit);
  if (!entered || line.points.isEmpty()) {
    plot.marker->clear();
    QToolTip::hideText();
    return;
  }
  const QList<QPointF>& points = line.points;
  const auto after = std::lower_bound(points.begin(), points.end(), near.x(),
                                      [](const QPointF& point, double x) { return point.x() < x; });
  auto nearest = after == points.end() ? after - 1 : after;
  if (after != points.begin() && after != points.end() && near.x() - (after - 1)->x() < after->x() - near.x())
    nearest = after - 1;
  plot.marker->setColor(line.pen.color());
  plot.marker->replace(QList<QPointF>{*nearest});
  QToolTip::showText(QCursor::pos(), pointText(line.legend, *nearest, line.unit), container_);
}

QByteArray QtReadingChart::image(const QByteArray& format) {
  withDate_ = true;  // a picture is looked at later
  fit();
  // Every plot, those scrolled out of view too.
  if (!container_->isVisible() && container_->size().width() < 200) {
    int shown = 0;
    for (const auto& [unit, plot] : plots_) shown += plot.view->isVisibleTo(plotsArea_) ? 1 : 0;
    plotsArea_->resize(kImageSizeUnshown.expandedTo(QSize(0, shown * kPlotHeight)));
  }
  plotsArea_->layout()->activate();
  // The axes take a new label format at their next layout: before the picture, not after.
  for (auto& [unit, plot] : plots_) plot.chart->layout()->activate();
  alignPlots();
  for (auto& [unit, plot] : plots_) plot.chart->layout()->activate();
  const QSize size = plotsArea_->size();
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
    plotsArea_->render(&painter);
  } else {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
      QPainter painter(&picture);
      plotsArea_->render(&painter);
    }
    picture.save(&buffer, "PNG");
  }
  withDate_ = false;
  fit();
  return bytes;
}

extern "C" Q_DECL_EXPORT ReadingChart* tessikCreateReadingChart(QWidget* parent) {
  return new QtReadingChart(parent);
}

/*
 * Keeps each line's readings in °C, trimmed to the last kKept hours on every new reading, and
 * hands them to a chart made from the chart module the first time the box is shown or an image is
 * asked for. Until then readings, hidden lines and the unit only accumulate; load replays them all
 * onto the new chart. The span and the hidden lines are read from the settings file once and
 * written back on each change, the controls' handlers running through the guard.
 */
#include "ReadingChartBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "IniFile.h"

namespace {

constexpr char kSection[] = "Devices";
const QString kCelsius = QStringLiteral("°C");

struct SpanChoice {
  const char* text;
  int minutes;
};
constexpr SpanChoice kSpans[] = {{"10 minutes", 10}, {"1 hour", 60}, {"6 hours", 360}, {"24 hours", 1440}};
// An index into kSpans, not a count of minutes.
constexpr int kDefaultSpan = 1;  // an hour

double msSinceEpoch(std::chrono::system_clock::time_point time) {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// Loaded once and kept for the whole run: the charts made from it use its code.
ReadingChartFactory chartFactory(QString& problem) {
  // Both statics are set on the first call only, so the module is resolved once per run and a
  // failed resolve is not retried; each later call reports the library's error again.
  static QLibrary library(QStringLiteral(TESSIK_CHART_MODULE));
  static const auto factory =
      reinterpret_cast<ReadingChartFactory>(library.resolve(kReadingChartFactory));
  if (!factory) problem = library.errorString();
  return factory;
}

}  // namespace

ReadingChartBox::ReadingChartBox(std::string iniPath, Guard guard, QWidget* parent)
    : QWidget(parent),
      Span(new QComboBox),
      ResetZoomButton(new QPushButton(QStringLiteral("Reset &zoom"))),
      iniPath_(std::move(iniPath)),
      guard_(std::move(guard)),
      problem_(new QLabel) {
  for (const SpanChoice& span : kSpans) Span->addItem(QString::fromLatin1(span.text), span.minutes);
  Span->setCurrentIndex(kDefaultSpan);
  Span->setToolTip(QStringLiteral("How much time the chart shows, up to the newest reading"));
  ResetZoomButton->setToolTip(
      QStringLiteral("Show the span again after zooming (drag a rectangle over a plot, or turn the wheel)"));
  auto* controls = new QHBoxLayout;
  auto* spanLabel = new QLabel(QStringLiteral("&Span:"));
  spanLabel->setBuddy(Span);
  controls->addWidget(spanLabel);
  controls->addWidget(Span);
  controls->addWidget(ResetZoomButton);
  controls->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(controls);
  layout->addWidget(problem_);
  problem_->hide();
  // The settings are read before the span's handler is connected, so restoring the saved span does
  // not write the file back.
  loadSettings();
  connect(Span, &QComboBox::currentIndexChanged, this, [this] {
    guarded([this] {
      if (chart_) chart_->setSpan(spanMs());
      saveSettings();
    });
  });
  connect(ResetZoomButton, &QPushButton::clicked, this, [this] {
    guarded([this] {
      if (chart_) chart_->resetZoom();
    });
  });
}

ReadingChartBox::~ReadingChartBox() = default;

void ReadingChartBox::showEvent(QShowEvent* event) {
  load();
  QWidget::showEvent(event);
}

bool ReadingChartBox::load() {
  if (chart_) return true;
  // A failed load is remembered, so each later show does not try again and the problem label keeps
  // its first text.
  if (!loadProblem_.isEmpty()) return false;
  const ReadingChartFactory factory = chartFactory(loadProblem_);
  if (!factory) {
    problem_->setText(QStringLiteral("The chart cannot be shown: ") + loadProblem_);
    problem_->show();
    return false;
  }
  // The chart gets this box as its parent, which then owns its view; chart_ owns the chart object
  // itself.
  chart_.reset(factory(this));
  layout()->addWidget(chart_->view());
  chart_->setSpan(spanMs());
  chart_->setTemperatureUnit(QString::fromStdString(temperatureUnit_.symbol()));
  chart_->setHidden(hidden_);
  chart_->onHiddenChanged(
      [this](const QString& key, bool hidden) { guarded([&] { hiddenChanged(key, hidden); }); });
  // Every line kept so far is drawn whole, converted to the current unit.
  for (const auto& [key, line] : lines_) drawLine(key, line);
  return true;
}

// "1 hour" gives 60 * 60,000 = 3,600,000 ms.
qint64 ReadingChartBox::spanMs() const { return static_cast<qint64>(Span->currentData().toInt()) * 60'000; }

void ReadingChartBox::hiddenChanged(const QString& key, bool hidden) {
  // Removing before appending keeps at most one entry per key, however often a line is hidden.
  hidden_.removeAll(key);
  if (hidden) hidden_.append(key);
  saveSettings();
}

// A span not offered (a hand-edited file) leaves the default.
void ReadingChartBox::loadSettings() {
  if (iniPath_.empty()) return;
  const TIniFile ini(iniPath_);
  // A missing or non-numeric value gives 0, which no choice carries, so findData gives -1 and the
  // default stays.
  const int minutes = QString::fromStdString(ini.ReadString(kSection, "ChartSpan", "")).toInt();
  if (const int index = Span->findData(minutes); index >= 0) Span->setCurrentIndex(index);
  // Keys separated by ';'; an empty value gives no hidden lines.
  hidden_ = QString::fromStdString(ini.ReadString(kSection, "HiddenLines", "")).split(';', Qt::SkipEmptyParts);
}

void ReadingChartBox::saveSettings() const {
  if (iniPath_.empty()) return;
  TIniFile ini(iniPath_);
  ini.WriteInteger(kSection, "ChartSpan", Span->currentData().toInt());
  ini.WriteString(kSection, "HiddenLines", hidden_.join(';').toStdString());
}

void ReadingChartBox::guarded(const std::function<void()>& handler) const {
  // Without a guard the handler runs directly and an exception reaches the caller.
  if (guard_)
    guard_(handler);
  else
    handler();
}

QString ReadingChartBox::keyOf(const LineId& id) {
  // A device with several values gets its code, a blank and the value's name; a thermometer's
  // empty value gives the code alone.
  return id.value.isEmpty() ? id.device : id.device + ' ' + id.value;
}

QString ReadingChartBox::legendOf(const Line& line) {
  return line.id.value.isEmpty() ? line.legend : line.legend + ' ' + line.id.value;
}

void ReadingChartBox::addReading(const LineId& id, const QString& legend,
                                 std::chrono::system_clock::time_point time, double value) {
  const QPointF point(msSinceEpoch(time), value);
  // The cut is kKept before this reading's time, not before now.
  const double keepFrom = msSinceEpoch(time - kKept);
  const QString key = keyOf(id);
  Line& line = lines_[key];
  line.id = id;
  line.legend = legend;
  line.points.append(point);
  // Every line is trimmed, not only this one, so a device that stopped reporting loses its old
  // points too; the scan stops at the first kept point, which relies on points being appended in
  // time order.
  for (auto& [other, kept] : lines_) {
    qsizetype old = 0;
    while (old < kept.points.size() && kept.points[old].x() < keepFrom) ++old;
    kept.points.remove(0, old);
  }
  // The point is stored in °C and converted only on its way to the chart.
  if (chart_) chart_->addPoint(key, legendOf(line), shownUnit(id), shownPoint(id, point), keepFrom);
}

void ReadingChartBox::setTemperatureUnit(TemperatureUnit unit) {
  // The same unit again redraws nothing.
  if (unit == temperatureUnit_) return;
  temperatureUnit_ = unit;
  if (!chart_) return;
  chart_->setTemperatureUnit(QString::fromStdString(temperatureUnit_.symbol()));
  // Only the lines kept in °C depend on the unit; the others stay as drawn.
  for (const auto& [key, line] : lines_)
    if (line.id.unit == kCelsius) drawLine(key, line);
}

QString ReadingChartBox::shownUnit(const LineId& id) const {
  return id.unit == kCelsius ? QString::fromStdString(temperatureUnit_.symbol()) : id.unit;
}

QPointF ReadingChartBox::shownPoint(const LineId& id, QPointF point) const {
  return id.unit == kCelsius ? QPointF(point.x(), temperatureUnit_.fromCelsius(point.y())) : point;
}

void ReadingChartBox::drawLine(const QString& key, const Line& line) {
  QList<QPointF> points;
  points.reserve(line.points.size());
  for (const QPointF& point : line.points) points.append(shownPoint(line.id, point));
  chart_->setLine(key, legendOf(line), shownUnit(line.id), points);
}

void ReadingChartBox::setLegend(const QString& device, const QString& legend) {
  for (auto& [key, line] : lines_) {
    // Lines of other devices, and those whose legend is already this one, are skipped, so the
    // chart hears only of changes.
    if (line.id.device != device || line.legend == legend) continue;
    line.legend = legend;
    if (chart_) chart_->setLegend(key, legendOf(line));
  }
}

QByteArray ReadingChartBox::image(const QByteArray& format) {
  // Asking for an image loads the chart even if it was never shown; a load that failed earlier
  // fails again here with the same problem.
  if (!load()) throw std::runtime_error(("The chart cannot be drawn: " + loadProblem_).toStdString());
  return chart_->image(format);
}

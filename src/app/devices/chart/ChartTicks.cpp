#include "ChartTicks.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

constexpr qint64 kTimeSteps[] = {kSecond,      2 * kSecond,  5 * kSecond,  10 * kSecond, 15 * kSecond,
                                 30 * kSecond, kMinute,      2 * kMinute,  5 * kMinute,  10 * kMinute,
                                 15 * kMinute, 30 * kMinute, kHour,        2 * kHour,    3 * kHour,
                                 6 * kHour,    12 * kHour,   kDay,         2 * kDay,     7 * kDay};

// Local time as if it were UTC: round local times are multiples of the step there.
qint64 localOffsetMs(qint64 ms) {
  return static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc()) * kSecond;
}

qint64 floorTo(qint64 value, qint64 step) { return value / step * step - (value % step < 0 ? step : 0); }

}  // namespace

ValueTicks RoundValueTicks(double low, double high, int most) {
  if (!(high > low)) {  // one value, or none: a step around it
    const double around = std::max(std::abs(low) * 0.05, 0.5);
    low -= around;
    high += around;
  }
  ValueTicks ticks;
  const double rough = (high - low) / most;
  // Rounding both ends outwards can add an interval: then the next larger step, which
  // may be a power of ten further (a step of 1 giving 6 intervals takes 2).
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double step : {power, 2 * power, 5 * power, 10 * power, 20 * power, 50 * power}) {
    ticks.step = step;
    ticks.low = std::floor(low / ticks.step) * ticks.step;
    ticks.high = std::ceil(high / ticks.step) * ticks.step;
    if ((ticks.high - ticks.low) / ticks.step <= most + 1e-9) break;
  }
  ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(ticks.step) + 1e-9)));
  return ticks;
}

TimeTicks RoundTimeTicks(qint64 fromMs, qint64 toMs, bool withDate, int most) {
  toMs = std::max(toMs, fromMs + kSecond);
  const qint64 offset = localOffsetMs(fromMs);
  TimeTicks ticks;
  for (const qint64 step : kTimeSteps) {
    ticks.stepMs = step;
    const qint64 first = floorTo(fromMs + offset, step);
    const qint64 last = floorTo(toMs + offset + step - 1, step);
    ticks.first = first - offset;
    ticks.last = last - offset;
    if ((last - first) / step <= most) break;
  }
  ticks.count = static_cast<int>((ticks.last - ticks.first) / ticks.stepMs) + 1;
  const bool crossesMidnight = floorTo(ticks.first + offset, kDay) != floorTo(ticks.last + offset - 1, kDay);
  const QString time = ticks.stepMs < kMinute ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
  if (ticks.stepMs >= kDay) ticks.format = QStringLiteral("yyyy-MM-dd");
  else if (withDate || crossesMidnight) ticks.format = QStringLiteral("yyyy-MM-dd ") + time;
  else ticks.format = time;
  return ticks;
}

// The readings chart's ticks: round values and round local times for a table of spans.

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

#include "ChartTicks.h"

namespace {

qint64 localMs(int hour, int minute, int second, int dayOffset = 0) {
  return QDateTime(QDate(2026, 12, 17).addDays(dayOffset), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

bool isRoundStep(double step) {
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  return std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9;
}

TEST(ChartTicks, ValuesGoInStepsOfOneTwoOrFiveTimesAPowerOfTen) {
  const struct {
    double low, high;
    double step, first, last;
    int decimals;
  } cases[] = {
      {-8.7, 90.0, 50, -50, 100, 0},  // the chart that had -8.7 / 15.9 / 40.6 ...
      {19.3, 23.1, 1, 19, 24, 0},
      {21.5, 21.5, 1, 20, 23, 0},     // one value: a range around it
      {49.9, 49.9, 2, 46, 54, 0},     // a step of 1 would give 6 intervals after rounding
      {4.98, 5.03, 0.01, 4.98, 5.03, 2},
      {0, 1234, 500, 0, 1500, 0},
      {-55, 125, 50, -100, 150, 0},
  };
  for (const auto& c : cases) {
    const ValueTicks ticks = RoundValueTicks(c.low, c.high);
    EXPECT_DOUBLE_EQ(ticks.step, c.step) << c.low << " to " << c.high;
    EXPECT_NEAR(ticks.low, c.first, 1e-9) << c.low << " to " << c.high;
    EXPECT_NEAR(ticks.high, c.last, 1e-9) << c.low << " to " << c.high;
    EXPECT_EQ(ticks.decimals, c.decimals) << c.low << " to " << c.high;
    EXPECT_TRUE(isRoundStep(ticks.step));
    EXPECT_LE(ticks.low, c.low);
    EXPECT_GE(ticks.high, c.high);
    EXPECT_LE(std::lround((ticks.high - ticks.low) / ticks.step), 5);
  }
}

// Each span chosen, from a time that is not round, gets ticks at round local times,
// with the date only when the span crosses midnight or a picture asks for it.
TEST(ChartTicks, TimesFallOnRoundLocalTimes) {
  const struct {
    const char* span;
    qint64 from, to;
    qint64 stepMs;
    qint64 first, last;
    const char* format;
    bool withDate = false;
  } cases[] = {
      {"10 minutes", localMs(15, 4, 35), localMs(15, 14, 35), 2 * 60'000, localMs(15, 4, 0), localMs(15, 16, 0),
       "HH:mm"},
      {"1 hour", localMs(15, 4, 35), localMs(16, 4, 35), 15 * 60'000, localMs(15, 0, 0), localMs(16, 15, 0), "HH:mm"},
      {"6 hours", localMs(9, 10, 0), localMs(15, 10, 0), 2 * 3'600'000, localMs(8, 0, 0), localMs(16, 0, 0),
       "HH:mm"},
      {"24 hours", localMs(15, 4, 35, -1), localMs(15, 4, 35), 6 * 3'600'000, localMs(12, 0, 0, -1),
       localMs(18, 0, 0), "yyyy-MM-dd HH:mm"},
      {"a few seconds", localMs(15, 4, 35), localMs(15, 4, 36), 1000, localMs(15, 4, 35), localMs(15, 4, 36),
       "HH:mm:ss"},
      {"1 hour, saved", localMs(15, 4, 35), localMs(16, 4, 35), 15 * 60'000, localMs(15, 0, 0), localMs(16, 15, 0),
       "yyyy-MM-dd HH:mm", true},
      {"across midnight", localMs(23, 30, 0), localMs(0, 30, 0, 1), 10 * 60'000, localMs(23, 30, 0),
       localMs(0, 30, 0, 1), "yyyy-MM-dd HH:mm"},
  };
  for (const auto& c : cases) {
    const TimeTicks ticks = RoundTimeTicks(c.from, c.to, c.withDate);
    EXPECT_EQ(ticks.stepMs, c.stepMs) << c.span;
    EXPECT_EQ(ticks.first, c.first) << c.span;
    EXPECT_EQ(ticks.last, c.last) << c.span;
    EXPECT_EQ(ticks.count, (c.last - c.first) / c.stepMs + 1) << c.span;
    EXPECT_LE(ticks.count, 7) << c.span;
    EXPECT_EQ(ticks.format.toStdString(), c.format) << c.span;
  }
}

}  // namespace

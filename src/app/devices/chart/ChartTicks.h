#pragma once
// Round ticks for the readings chart: values in steps of 1, 2 or 5 times a power of ten,
// times at round seconds, minutes, hours or days of local time. Pure arithmetic, so that
// a table of spans tests it without a chart.

#include <QString>
#include <QtGlobal>

struct ValueTicks {
  double low = 0;   // the axis' ends, each a multiple of the step
  double high = 1;
  double step = 1;  // 1, 2 or 5 times a power of ten
  int decimals = 0;  // what the labels need to show the step
};

// Ticks covering low..high with at most `most` steps (a flat range gets a step around it).
ValueTicks RoundValueTicks(double low, double high, int most = 5);

struct TimeTicks {
  qint64 first = 0;  // ms since the epoch, on a round local time
  qint64 last = 0;
  qint64 stepMs = 1000;
  int count = 2;    // ticks, both ends included
  QString format;   // QDateTime's: "HH:mm", "HH:mm:ss", with the date when it is wanted
};

// Ticks covering fromMs..toMs with at most `most` steps, in local time. The date shows
// when the span crosses midnight, or when `withDate` asks for it (a saved picture).
TimeTicks RoundTimeTicks(qint64 fromMs, qint64 toMs, bool withDate = false, int most = 6);

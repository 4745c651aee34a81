/*
 * Decides from the start of the last read whether the next is due, and arms the single-shot timer
 * to call the turn when it will be.
 */
#include "ReadInterval.h"

ReadInterval::ReadInterval(std::function<void()> turn) : turn_(std::move(turn)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { turn_(); });
}

void ReadInterval::setSeconds(int seconds) { interval_ = std::chrono::seconds(seconds); }

bool ReadInterval::due() const {
  if (off()) return false;
  return !lastStarted_ || std::chrono::steady_clock::now() - *lastStarted_ >= interval_;
}

void ReadInterval::schedule() {
  timer_.stop();
  if (off()) return;
  if (due()) return timer_.start(0);
  // Not due and not off means a start is recorded; rounding up keeps the timer from firing early
  // and finding the read still not due.
  const auto since = std::chrono::steady_clock::now() - *lastStarted_;
  timer_.start(std::chrono::ceil<std::chrono::milliseconds>(interval_ - since));
}

#include "WatchPace.h"

#include <time.h>

#include <algorithm>

WatchPace::Reading WatchPace::processClock() {
  timespec processor{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processor);
  return {std::chrono::steady_clock::now(),
          std::chrono::seconds(processor.tv_sec) + std::chrono::nanoseconds(processor.tv_nsec)};
}

WatchPace::WatchPace(Clock clock) : clock_(std::move(clock)) {}

void WatchPace::started() {
  start_ = clock_();
  if (!lastPause_) lastPause_ = start_;
}

std::chrono::nanoseconds WatchPace::pause() {
  const Reading now = clock_();
  if (!start_) return kFloor;  // its processor time counts at the next search's pause
  const auto used = now.processor - lastPause_->processor;
  const auto cycle = std::max<std::chrono::nanoseconds>(
      kFloor, std::chrono::nanoseconds(static_cast<long long>(used.count() / kProcessorShare)));
  const auto wait = start_->wall + cycle - now.wall;
  start_.reset();
  lastPause_ = now;
  return std::max<std::chrono::nanoseconds>(wait, std::chrono::nanoseconds::zero());
}

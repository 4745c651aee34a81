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
  const auto used = counted(now.processor - lastPause_->processor);
  const auto cycle = std::clamp<std::chrono::nanoseconds>(
      std::chrono::nanoseconds(static_cast<long long>(used.count() / kProcessorShare)), kFloor,
      now.wall - start_->wall + kLongestPause);
  const auto wait = start_->wall + cycle - now.wall;
  start_.reset();
  lastPause_ = now;
  return std::max<std::chrono::nanoseconds>(wait, std::chrono::nanoseconds::zero());
}

// The cycle's processor time, but at most kBurstFactor times the median of the last ones.
std::chrono::nanoseconds WatchPace::counted(std::chrono::nanoseconds used) {
  const size_t known = std::min(cycles_, recent_.size());
  std::chrono::nanoseconds limit = used;
  if (known > 0) {
    auto sorted = recent_;
    std::nth_element(sorted.begin(), sorted.begin() + known / 2, sorted.begin() + known);
    limit = kBurstFactor * sorted[known / 2];
  }
  recent_[cycles_++ % recent_.size()] = used;
  return std::min(used, limit);
}

#include "WatchTicker.h"

WatchTicker::WatchTicker(std::function<void()> turn, WatchPace pace)
    : turn_(std::move(turn)), pace_(std::move(pace)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may add 5 % of 10 ms
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (active_) turn_();
  });
}

void WatchTicker::start() {
  active_ = true;
  timer_.start(0);
}

void WatchTicker::stop() {
  active_ = false;
  timer_.stop();
}

void WatchTicker::next() {
  if (!active_) return;
  const auto pause = std::chrono::ceil<std::chrono::milliseconds>(pace_.pause());
  timer_.start(pause);
}

bool WatchTicker::drawNow(bool news) {
  const auto now = std::chrono::steady_clock::now();
  if (active_ && !news && now - drawn_ < kQuietDrawing) return false;
  drawn_ = now;
  return true;
}

#include "StoppableSleep.h"

#include <algorithm>
#include <thread>

bool SleepUnlessStopped(std::chrono::steady_clock::duration duration,
                        const std::function<bool()>& stopRequested) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;) {
    if (stopRequested && stopRequested()) return false;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= 0ms) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, 10ms));
  }
}

#pragma once
// When a watch's next search may begin: as soon as the last one has ended, but never
// sooner than kFloor after it began, nor so soon that the watch takes more than
// kProcessorShare of one core. The processor time is the whole process's, counted from
// one pause to the next, so that the handling of each result counts too; a cycle that
// used c of it lasts at least c / kProcessorShare. A cycle that took more than
// kBurstFactor times the median of the last ones handled news (an arrival, a departure,
// a reading, a window drawing them): it counts as that much, so that news never stalls
// the watch, while a bus that stays as it is keeps to the share. No pause is longer
// than kLongestPause, the fixed period the watch once had.

#include <array>
#include <chrono>
#include <functional>
#include <optional>

class WatchPace {
 public:
  static constexpr std::chrono::milliseconds kFloor{10};
  static constexpr double kProcessorShare = 0.04;  // a margin below the 5 % allowed
  static constexpr int kBurstFactor = 4;
  static constexpr std::chrono::milliseconds kLongestPause{250};

  struct Reading {
    std::chrono::steady_clock::time_point wall;
    std::chrono::nanoseconds processor{};  // used by the process so far
  };
  using Clock = std::function<Reading()>;

  // The steady clock and the process's processor time; tests give their own.
  static Reading processClock();

  explicit WatchPace(Clock clock = processClock);

  // A search begins now.
  void started();
  // How long to wait from now before the next search. A turn that started no search
  // (the wire was busy) waits kFloor.
  std::chrono::nanoseconds pause();

 private:
  std::chrono::nanoseconds counted(std::chrono::nanoseconds used);

  Clock clock_;
  std::optional<Reading> start_;      // of the search since the last pause
  std::optional<Reading> lastPause_;  // where the processor time counted last
  std::array<std::chrono::nanoseconds, 8> recent_{};  // the last cycles' processor time
  size_t cycles_ = 0;
};

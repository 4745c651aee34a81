#pragma once
// When a watch's next search may begin: as soon as the last one has ended, but never
// sooner than kFloor after it began, nor so soon that the watch takes more than
// kProcessorShare of one core. The processor time is the whole process's, counted from
// one pause to the next, so that the handling of each result counts too; a cycle that
// used c of it lasts at least c / kProcessorShare.

#include <chrono>
#include <functional>
#include <optional>

class WatchPace {
 public:
  static constexpr std::chrono::milliseconds kFloor{10};
  static constexpr double kProcessorShare = 0.04;  // a margin below the 5 % allowed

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
  Clock clock_;
  std::optional<Reading> start_;      // of the search since the last pause
  std::optional<Reading> lastPause_;  // where the processor time counted last
};

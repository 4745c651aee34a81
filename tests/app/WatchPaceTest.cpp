// The watch's pace on a clock of the test's own: the floor between searches, and the
// share of the processor.

#include <gtest/gtest.h>

#include "WatchPace.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

struct FakeClock {
  WatchPace::Reading now{std::chrono::steady_clock::time_point(1h), 5s};
  // `wall` passes, of which the process used `processor`.
  void pass(nanoseconds wall, nanoseconds processor) {
    now.wall += wall;
    now.processor += processor;
  }
};

TEST(WatchPace, WaitsForTheFloorAndTheProcessorShare) {
  const struct {
    const char* name;
    nanoseconds searchWall, searchProcessor;
    nanoseconds pause;
  } cases[] = {
      {"a quick, light search: the floor after its start", 3ms, 100us, 7ms},
      {"a search longer than the floor: the next at once", 20ms, 200us, 0ms},
      {"a search that used the processor: 25 ms for each 1 ms", 2ms, 1ms, 23ms},
      {"a long search that used it: 50 ms for 2 ms", 30ms, 2ms, 20ms},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    WatchPace pace([&clock] { return clock.now; });
    pace.started();
    clock.pass(c.searchWall, c.searchProcessor);
    EXPECT_EQ(pace.pause(), c.pause) << c.name;
  }
}

// What the process does between searches (the window drawing the list) counts at the
// next pause, and a turn that found the wire busy waits the floor.
TEST(WatchPace, CountsTheProcessorTimeBetweenSearchesAndWaitsTheFloorAfterASkippedTurn) {
  FakeClock clock;
  WatchPace pace([&clock] { return clock.now; });
  pace.started();
  clock.pass(20ms, 100us);
  EXPECT_EQ(pace.pause(), 0ns);
  clock.pass(0ms, 900us);  // after the pause was taken
  EXPECT_EQ(pace.pause(), WatchPace::kFloor) << "no search started: a skipped turn";
  pace.started();
  clock.pass(20ms, 0us);
  EXPECT_EQ(pace.pause(), 2500us) << "the 900 µs used in between give 22.5 ms from this search's start";
}

// However the searches go, a watch that works the processor hard keeps to its share
// over a long run, and waits no longer than that takes.
TEST(WatchPace, KeepsTheWatchWithinItsShareOfTheProcessor) {
  FakeClock clock;
  WatchPace pace([&clock] { return clock.now; });
  const auto start = clock.now;
  for (int search = 0; search < 1000; ++search) {
    pace.started();
    clock.pass(nanoseconds(1ms) * (search % 7), nanoseconds(1ms) * (search % 5 + 1));
    clock.pass(pace.pause(), 30us);  // the wait, and a little work in it
  }
  const double share = static_cast<double>((clock.now.processor - start.processor).count()) /
                       static_cast<double>((clock.now.wall - start.wall).count());
  EXPECT_LE(share, WatchPace::kProcessorShare * 1.01) << share;
  EXPECT_GE(share, WatchPace::kProcessorShare * 0.99) << share;
}

}  // namespace

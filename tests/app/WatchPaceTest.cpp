// The watch's pace on a clock of the test's own: the floor between searches, the share
// of the processor, and news that must not stall the watch.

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

class WatchPaceTest : public ::testing::Test {
 protected:
  // One search taking `wall`, of which `processor`; gives the pause after it.
  nanoseconds search(nanoseconds wall, nanoseconds processor) {
    pace.started();
    clock.pass(wall, processor);
    return pace.pause();
  }

  FakeClock clock;
  WatchPace pace{[this] { return clock.now; }};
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
      {"never longer than the watch's old period", 5ms, 100ms, WatchPace::kLongestPause},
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
TEST_F(WatchPaceTest, CountsTheProcessorTimeBetweenSearchesAndWaitsTheFloorAfterASkippedTurn) {
  EXPECT_EQ(search(20ms, 500us), 0ns) << "12.5 ms for the first search's 500 µs";
  clock.pass(0ms, 500us);  // after the pause was taken
  EXPECT_EQ(pace.pause(), WatchPace::kFloor) << "no search started: a skipped turn";
  EXPECT_EQ(search(20ms, 500us), 5ms) << "the 1 ms in all gives 25 ms from this search's start";
}

// A cycle far dearer than the last ones handled news: the next search is not held
// back for it, and the one after is paced as before.
TEST_F(WatchPaceTest, NewsDoesNotStallTheWatch) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(search(20ms, 1ms), 5ms);
  EXPECT_EQ(search(20ms, 60ms), 80ms) << "counted as four usual cycles: 100 ms from its start";
  EXPECT_EQ(search(20ms, 1ms), 5ms);
  EXPECT_EQ(search(20ms, 3ms), 55ms) << "a dearer bus is not news";
}

// However the searches go, a watch that works the processor hard keeps to its share
// over a long run, and waits no longer than that takes.
TEST_F(WatchPaceTest, KeepsTheWatchWithinItsShareOfTheProcessor) {
  const auto start = clock.now;
  for (int i = 0; i < 1000; ++i) {
    const nanoseconds pause = search(nanoseconds(1ms) * (i % 7), nanoseconds(1ms) * (i % 5 + 1));
    clock.pass(pause, 30us);  // the wait, and a little work in it
  }
  const double share = static_cast<double>((clock.now.processor - start.processor).count()) /
                       static_cast<double>((clock.now.wall - start.wall).count());
  EXPECT_LE(share, WatchPace::kProcessorShare * 1.01) << share;
  EXPECT_GE(share, WatchPace::kProcessorShare * 0.99) << share;
}

}  // namespace

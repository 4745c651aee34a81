// The watcher on a fake clock: a search every 250 ms, arrivals and departures.

#include <gtest/gtest.h>

#include "DeviceWatcher.h"
#include "RomCode.h"

namespace {

using std::chrono::milliseconds;
using Time = std::chrono::system_clock::time_point;

const RomCode kButton = *parseRomCode("01 AA BB CC DD EE FF");
const RomCode kThermometer = *parseRomCode("28 EE 94 F7 27 16 01");
const Time kStart = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours(12);

// The time of the nth search on the fake clock: at(4) is kStart + 1000 ms. Events are stamped with
// the time given to update, and the test checks them against this.
Time at(int search) { return kStart + milliseconds(250) * search; }

SearchResult searchFound(std::vector<RomCode> codes) {
  SearchResult result;
  // An empty list is reported as NoPresence, a finished search of an empty bus, so it counts as a
  // miss for every known device.
  result.outcome = codes.empty() ? SearchOutcome::NoPresence : SearchOutcome::Devices;
  for (const RomCode& code : codes) result.devices.push_back({code, true});
  return result;
}

// A search that lost its way after finding `codes`, the last of them the furthest walked.
SearchResult unfinishedAfter(std::vector<RomCode> codes) {
  SearchResult result = searchFound(codes);
  result.outcome = SearchOutcome::Unfinished;
  // walkedTo tells how far the walk got; with no codes it is left unset.
  if (!codes.empty()) result.walkedTo = codes.back();
  return result;
}

// search is the index of the update that produced the event, so expected events name their search
// by number.
struct Event {
  int search;
  DeviceEventKind kind;
  RomCode code;
};

struct WatchCase {
  const char* name;
  std::vector<SearchResult> searches;  // one every 250 ms
  std::vector<Event> events;
};

TEST(DeviceWatcher, AnnouncesEachArrivalAndDepartureOnce) {
  using enum DeviceEventKind;
  SearchResult stopped = searchFound({});
  stopped.outcome = SearchOutcome::Stopped;
  SearchResult noEcho = searchFound({});
  noEcho.outcome = SearchOutcome::NoEcho;
  // A departure is told at the second miss in a row, which is search 2 in "departure after two
  // misses". In "a wobbly touch" no two misses are consecutive, so the button never leaves. In
  // "unfinished searches are no misses" the single finished empty search at 3 is only one miss.
  const WatchCase cases[] = {
      {"arrival", {searchFound({}), searchFound({kButton}), searchFound({kButton})},
       {{1, Arrived, kButton}}},
      {"departure after two misses",
       {searchFound({kButton}), searchFound({}), searchFound({}), searchFound({})},
       {{0, Arrived, kButton}, {2, Left, kButton}}},
      {"a wobbly touch",
       {searchFound({kButton}), searchFound({}), searchFound({kButton}), searchFound({})},
       {{0, Arrived, kButton}}},
      {"back after leaving",
       {searchFound({kButton}), searchFound({}), searchFound({}), searchFound({kButton})},
       {{0, Arrived, kButton}, {2, Left, kButton}, {3, Arrived, kButton}}},
      {"unfinished searches are no misses",
       {searchFound({kButton}), stopped, noEcho, searchFound({}), stopped},
       {{0, Arrived, kButton}}},
      // The thermometer (28..., bit 1 is 0) is walked before the button (01..., bit 1 is 1).
      {"a device beyond where an unfinished search stopped is not missed",
       {searchFound({kThermometer, kButton}), unfinishedAfter({}), unfinishedAfter({kThermometer}),
        unfinishedAfter({kThermometer}), unfinishedAfter({})},
       {{0, Arrived, kThermometer}, {0, Arrived, kButton}}},
      {"a device an unfinished search walked past is missed",
       {searchFound({kThermometer, kButton}), unfinishedAfter({kButton}), unfinishedAfter({kButton})},
       {{0, Arrived, kThermometer}, {0, Arrived, kButton}, {2, Left, kThermometer}}},
      {"two devices",
       {searchFound({kThermometer, kButton}), searchFound({kThermometer}),
        searchFound({kThermometer}), searchFound({kButton})},
       {{0, Arrived, kThermometer}, {0, Arrived, kButton}, {2, Left, kButton},
        {3, Arrived, kButton}}},
  };
  // A fresh watcher per case, so no presence carries over between cases.
  for (const WatchCase& c : cases) {
    DeviceWatcher watcher;
    std::vector<Event> events;
    for (size_t i = 0; i < c.searches.size(); ++i)
      for (const DeviceEvent& e : watcher.update(c.searches[i], at(static_cast<int>(i)))) {
        EXPECT_EQ(e.time, at(static_cast<int>(i))) << c.name;
        events.push_back({static_cast<int>(i), e.kind, e.code});
      }
    // ASSERT stops the case before the loop below could index past the shorter list.
    ASSERT_EQ(events.size(), c.events.size()) << c.name;
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].search, c.events[i].search) << c.name << " event " << i;
      EXPECT_EQ(events[i].kind, c.events[i].kind) << c.name << " event " << i;
      EXPECT_EQ(events[i].code, c.events[i].code) << c.name << " event " << i;
    }
  }
}

// A device found part-way through a search is told then, and the search's end finds it
// present: one arrival. One that is present already is no news, and one that left
// arrives again.
TEST(DeviceWatcher, AnnouncesADeviceFoundPartWayOnce) {
  DeviceWatcher watcher;
  watcher.update(searchFound({kThermometer}), at(0));
  // announce reports devices found so far in a search still running. The thermometer is present
  // since search 0, so only the button is news.
  const std::vector<DeviceEvent> early = watcher.announce({{kButton, true}, {kThermometer, true}}, at(1));
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(early[0].kind, DeviceEventKind::Arrived);
  EXPECT_EQ(early[0].code, kButton);
  EXPECT_EQ(early[0].time, at(1));
  // The search's end finds the button already announced, so there is no second arrival.
  EXPECT_TRUE(watcher.update(searchFound({kThermometer, kButton}), at(1)).empty());

  watcher.update(searchFound({kThermometer}), at(2));
  // Searches 2 and 3 both miss the button, so it leaves at 3; announcing it at 4 is a new arrival,
  // and the update at 4 adds nothing.
  ASSERT_EQ(watcher.update(searchFound({kThermometer}), at(3)).size(), 1u) << "the button left";
  ASSERT_EQ(watcher.announce({{kButton, true}}, at(4)).size(), 1u);
  EXPECT_TRUE(watcher.update(searchFound({kThermometer, kButton}), at(4)).empty());
  // devices() keeps departed devices too, so both remain listed.
  EXPECT_EQ(watcher.devices().size(), 2u);
}

TEST(DeviceWatcher, KeepsEachDeviceInTheOrderFirstSeen) {
  DeviceWatcher watcher;
  watcher.update(searchFound({kThermometer}), at(0));
  SearchResult wrong = searchFound({kButton, kThermometer});
  // The button's first sighting has a wrong CRC, yet it still sets its firstSeen at 1.
  wrong.devices[0].crcCorrect = false;
  watcher.update(wrong, at(1));
  // Two misses after search 1 mark the thermometer as not present, and its lastSeen stays at 1.
  watcher.update(searchFound({kButton}), at(2));
  watcher.update(searchFound({kButton}), at(3));

  const auto& devices = watcher.devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].code, kThermometer);
  EXPECT_EQ(devices[0].firstSeen, at(0));
  EXPECT_EQ(devices[0].lastSeen, at(1));
  EXPECT_FALSE(devices[0].present);
  EXPECT_EQ(devices[1].code, kButton);
  EXPECT_EQ(devices[1].firstSeen, at(1));
  EXPECT_EQ(devices[1].lastSeen, at(3));
  EXPECT_TRUE(devices[1].present);
  EXPECT_TRUE(devices[1].crcCorrect);  // the latest sighting counts
}

}  // namespace

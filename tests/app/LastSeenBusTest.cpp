// A run's first search of the whole bus, started from the list the run before kept, on
// the simulator's bus model: an unchanged bus is verified, a changed one found exactly
// as a full search finds it, and the list is kept for the next run.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "IniFileSystem.h"
#include "KnownBusSearch.h"
#include "LastSeenBus.h"
#include "PassiveAdapter.h"
#include "OneWireCrc.h"
#include "RomCode.h"
#include "SimulatedBusExchange.h"

namespace {

namespace fs = std::filesystem;

const std::string kPort = "/dev/ttyUSB0";

std::vector<RomCode> thermometers(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<RomCode> codes(count);
  for (RomCode& c : codes) {
    c[0] = 0x28;
    for (size_t i = 1; i < 7; ++i) c[i] = static_cast<uint8_t>(random());
    c[7] = oneWireCrc8(c.data(), 7);
  }
  return codes;
}

// Calls the real file system and counts the files put in place.
class CountingFileSystem : public TIniFileSystem {
 public:
  int Rename(const std::string& from, const std::string& to) override {
    ++renames;
    return TIniFileSystem::Rename(from, to);
  }
  int renames = 0;
};

class LastSeenBusTest : public ::testing::Test {
 protected:
  LastSeenBusTest() {
    std::string pattern = (fs::temp_directory_path() / "tessik-last-seen-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  ~LastSeenBusTest() override { fs::remove_all(folder_); }

  std::shared_ptr<const KnownBusCache> cache() {
    return std::make_shared<const KnownBusCache>(folder_.string(), fileSystem_);
  }
  // The first search of a new run, as the shell and the window make it.
  static SearchResult firstSearch(LastSeenBus& lastSeen, SimulatedBusExchange& bus) {
    PassiveAdapter master(bus);
    const SearchResult result = KnownBusSearch(master).run(lastSeen.firstSearchList(kPort));
    lastSeen.searched(kPort, result);
    return result;
  }
  static SearchResult fullSearch(const std::vector<RomCode>& devices) {
    SimulatedBusExchange bus(devices);
    PassiveAdapter master(bus);
    return RomSearch(master).run();
  }

  fs::path folder_;
  CountingFileSystem fileSystem_;
};

// Whatever the list says, the first search finds what a full search finds, in the same
// order; the list then kept is the bus.
TEST_F(LastSeenBusTest, AChangedBusIsFoundExactlyAsAFullSearchFindsIt) {
  const std::vector<RomCode> eight = thermometers(8, 8);
  const auto with = [](std::vector<RomCode> codes, const RomCode& code) {
    codes.push_back(code);
    return codes;
  };
  const auto without = [](std::vector<RomCode> codes, const RomCode& code) {
    std::erase(codes, code);
    return codes;
  };
  RomCode sharingPrefix = eight[3];
  sharingPrefix[6] ^= 0x10;  // bit 53
  sharingPrefix[7] = oneWireCrc8(sharingPrefix.data(), 7);
  const auto listFor = [&](const std::string& port) {
    std::string text = "tessik-reader known bus 1\nport " + port + "\n";
    for (const RomCode& code : eight) text += RomCodeText(code) + "\n";
    return text;
  };
  const std::string listed = listFor(kPort);
  const struct {
    const char* name;
    std::optional<std::string> file;  // none: no file
    std::vector<RomCode> bus;
  } cases[] = {
      {"unchanged", listed, eight},
      {"a device added", listed, with(eight, *parseRomCode("01 AA BB CC DD EE FF"))},
      {"a device removed", listed, without(eight, eight[5])},
      {"all gone", listed, {}},
      {"a new device sharing 52 bits with a listed one", listed, with(eight, sharingPrefix)},
      {"a listed device replaced by one sharing 52 bits", listed, with(without(eight, eight[3]), sharingPrefix)},
      {"every device replaced", listed, thermometers(3, 99)},
      {"no list", std::nullopt, eight},
      {"an empty file", "", eight},
      {"a corrupt file", "tessik-reader known bus 1\nport " + kPort + "\n28EE94F7\x01\n", eight},
      {"the list of another port", listFor("/dev/ttyUSB1"), eight},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder_ / "bus_dev_ttyUSB0");
    if (c.file) std::ofstream(folder_ / "bus_dev_ttyUSB0", std::ios::binary) << *c.file;
    SimulatedBusExchange bus(c.bus);
    LastSeenBus lastSeen(cache());
    const SearchResult result = firstSearch(lastSeen, bus);
    const SearchResult full = fullSearch(c.bus);
    EXPECT_EQ(result.outcome, full.outcome) << c.name;
    EXPECT_EQ(result.devices, full.devices) << c.name;
    EXPECT_EQ(cache()->load(kPort), FoundCodes(full)) << c.name;
    if (c.file != listed) {
      EXPECT_EQ(result.roundTrips, full.roundTrips) << c.name << ": no list, the full search";
    } else if (c.bus == eight) {
      EXPECT_EQ(result.roundTrips, 16) << c.name;
    }

    SimulatedBusExchange again(c.bus);
    LastSeenBus nextRun(cache());
    const SearchResult next = firstSearch(nextRun, again);
    EXPECT_EQ(next.devices, full.devices) << c.name;
    EXPECT_EQ(next.roundTrips, c.bus.empty() ? 1 : static_cast<int>(2 * c.bus.size()))
        << c.name << ": the next run verifies what this one found";
  }
}

// The list is the first search's only: later searches are the caller's, and a list is
// written only when the bus changed.
TEST_F(LastSeenBusTest, GivesTheListOnceAndWritesItOnlyWhenTheBusChanged) {
  const std::vector<RomCode> eight = thermometers(8, 8);
  SimulatedBusExchange bus(eight);
  LastSeenBus first(cache());
  firstSearch(first, bus);
  EXPECT_EQ(fileSystem_.renames, 1);

  LastSeenBus lastSeen(cache());
  EXPECT_EQ(lastSeen.firstSearchList("ttyUSB0"), FoundCodes(fullSearch(eight)))
      << "a port name is its device path";
  EXPECT_TRUE(lastSeen.firstSearchList(kPort).empty());
  PassiveAdapter master(bus);
  lastSeen.searched(kPort, KnownBusSearch(master).run(eight));
  EXPECT_EQ(fileSystem_.renames, 1) << "unchanged: not written again";

  SimulatedBusExchange fewer(std::vector<RomCode>(eight.begin(), eight.begin() + 5));
  PassiveAdapter fewerMaster(fewer);
  lastSeen.searched(kPort, KnownBusSearch(fewerMaster).run(eight));
  EXPECT_EQ(fileSystem_.renames, 2);
  SearchResult stopped;
  stopped.outcome = SearchOutcome::Stopped;
  lastSeen.searched(kPort, stopped);
  SearchResult unfinished;
  unfinished.outcome = SearchOutcome::Unfinished;
  lastSeen.searched(kPort, unfinished);
  EXPECT_EQ(fileSystem_.renames, 2) << "a search that did not see the whole bus tells nothing";
  EXPECT_EQ(cache()->load(kPort).size(), 5u);

  LastSeenBus noCache;
  EXPECT_TRUE(noCache.firstSearchList(kPort).empty());
}

}  // namespace

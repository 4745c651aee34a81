// Reports the bus search for 1, 8 and 32 simulated devices, at an echo latency of 0
// (the pseudo-terminal's own, some 40 us a round trip) and of 1 ms (a USB serial
// converter in its low-latency mode, where the round trips decide): a run's first search
// without the list of the bus last seen (a walk of the bus) and with it (the list read
// from a cache folder of the benchmark's, the devices verified), each in round trips and
// time beside the 1-Wire file-system server's `owdir /uncached` over a twin of the bus,
// as ratios where the server is installed. A watch tick on the unchanged bus is the same
// verification as the search with the list.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "FreeLocalPort.h"
#include "AdapterSimulator.h"
#include "BenchTools.h"
#include "BusMaster.h"
#include "PassiveAdapter.h"
#include "ComPortExchange.h"
#include "IniFileSystem.h"
#include "KnownBusSearch.h"
#include "LastSeenBus.h"
#include "RomSearch.h"
#include "TComPort.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

constexpr int kRuns = 7;

struct Figures {
  std::vector<double> times;
  int roundTrips = 0;
  size_t found = 0;
  bool allCorrect = true;

  void take(const SearchResult& result, Clock::time_point start) {
    times.push_back(msSince(start));
    roundTrips = result.roundTrips;
    found = result.devices.size();
    for (const FoundDevice& device : result.devices) allCorrect &= device.crcCorrect;
  }
};

// A run's first search on the open port without the list, kept in `cache` as the shell
// keeps it, then a new run's first search with it; false when either did not run to
// its end or they differ.
bool searchOurselves(TComPort& port, const std::shared_ptr<const KnownBusCache>& cache, Figures& walked,
                     Figures& fromList) {
  ComPortExchange exchange(port);
  PassiveAdapter master(exchange);
  auto start = Clock::now();
  const SearchResult result = RomSearch(master).run();
  walked.take(result, start);
  LastSeenBus(cache).searched(port.Port(), result);
  start = Clock::now();
  LastSeenBus nextRun(cache);
  const SearchResult verified = KnownBusSearch(master).run(nextRun.firstSearchList(port.Port()));
  fromList.take(verified, start);
  return result.outcome == SearchOutcome::Devices && verified.outcome == SearchOutcome::Devices &&
         FoundCodes(verified) == FoundCodes(result);
}

// The listing of `owdir`, or nothing when it failed.
std::optional<std::string> owdir(const std::string& server) {
  std::string listing;
  if (!runForOutput({"owdir", "-s", server, "/uncached"}, listing)) return std::nullopt;
  return listing;
}

size_t devicesListed(const std::string& listing) {
  static const std::regex device("/uncached/[0-9A-F]{2}\\.[0-9A-F]{12}");
  return std::distance(std::sregex_iterator(listing.begin(), listing.end(), device),
                       std::sregex_iterator());
}

// The server with the passive adapter on the simulator's terminal, 8-bit slots like
// ours, on a private loopback port, in the foreground; ended with the object.
class Server {
 public:
  explicit Server(const std::string& terminal)
      : address_("127.0.0.1:" + std::to_string(FreeLocalPort())),
        pid_(spawn({"owserver", "--passive=" + terminal, "--8bit", "-p", address_, "--foreground"},
                   -1)) {}
  ~Server() {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++waited)
      std::this_thread::sleep_for(10ms);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }

  // The first listing also brings the server up: it is not counted.
  bool waitUntilUp() const {
    for (const auto start = Clock::now(); Clock::now() - start < 20s;) {
      if (owdir(address_)) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // One timed listing; false when owdir failed.
  bool list(std::vector<double>& times, size_t& found) const {
    const auto start = Clock::now();
    const std::optional<std::string> listing = owdir(address_);
    times.push_back(msSince(start));
    if (listing) found = devicesListed(*listing);
    return listing.has_value();
  }

 private:
  std::string address_;
  pid_t pid_;
};


// The echo latencies reported: a pseudo-terminal's own, and a USB serial converter's
// in its low-latency mode.
constexpr std::chrono::microseconds kLatencies[] = {0us, 1000us};

int searchAt(std::chrono::microseconds latency, bool serverInstalled, const std::string& cacheFolder) {
  static TIniFileSystem fileSystem;
  const auto cache = std::make_shared<const KnownBusCache>(cacheFolder, fileSystem);
  std::printf("\nEcho latency %.0f ms, median of %d runs (best in brackets), load average %s\n",
              latency.count() / 1000.0, kRuns, loadAverage().c_str());
  std::printf("%7s %5s | %11s %11s %5s | %14s %14s %5s | %10s %8s %8s %13s\n", "devices", "found",
              "round trips", "owdir's", "ratio", "search ms", "owdir ms", "ratio", "with list",
              "a device", "to owdir", "with list ms");
  int failures = 0;
  for (const int count : {1, 8, 32}) {
    SimulatorConfig config;
    config.devices = thermometerBus(count);
    config.echoLatency = latency;
    AdapterSimulator simulator(config);
    simulator.start();
    TComPort port;
    port.SetPort(simulator.terminalPath());
    try {
      port.Open();
    } catch (const std::exception& error) {
      std::printf("%7d  %s\n", count, error.what());
      ++failures;
      continue;
    }
    // The server gets a twin of the bus: two programs reading one terminal would take
    // each other's echoes.
    AdapterSimulator twin(config);
    twin.start();
    std::optional<Server> server;
    std::string serverTrouble;
    if (serverInstalled) {
      server.emplace(twin.terminalPath());
      if (!server->waitUntilUp()) {
        server.reset();
        serverTrouble = "owserver did not answer on the simulator within 20 s";
      }
    }
    // Taken in turns, so that a busy machine slows both alike.
    Figures search;
    Figures tick;  // the search with the list
    std::vector<double> theirTimes;
    size_t theirRoundTrips = 0;
    size_t listed = 0;
    bool complete = true;
    for (int run = 0; run < kRuns && complete; ++run) {
      try {
        complete = searchOurselves(port, cache, search, tick);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "search: %s\n", error.what());
        complete = false;
      }
      if (!server) continue;
      // Each chunk the twin answers is one of the server's round trips.
      const size_t before = twin.records().size();
      if (!server->list(theirTimes, listed)) {
        server.reset();
        serverTrouble = "owdir failed";
      }
      theirRoundTrips = twin.records().size() - before;
    }
    server.reset();
    if (!complete) {
      std::printf("%7d  the search did not complete\n", count);
      ++failures;
      continue;
    }
    const bool theirs = theirTimes.size() == static_cast<size_t>(kRuns) && serverTrouble.empty();
    std::printf("%7d %5zu | %11d ", count, search.found, search.roundTrips);
    if (theirs)
      std::printf("%11zu %5.2f | ", theirRoundTrips, search.roundTrips / static_cast<double>(theirRoundTrips));
    else
      std::printf("%11s %5s | ", "-", "-");
    std::printf("%6.1f (%5.1f) ", median(search.times), best(search.times));
    if (theirs)
      std::printf("%6.1f (%5.1f) %5.2f | ", median(theirTimes), best(theirTimes),
                  median(search.times) / median(theirTimes));
    else
      std::printf("%14s %5s | ", "-", "-");
    std::printf("%10d %8.2f ", tick.roundTrips, tick.roundTrips / static_cast<double>(count));
    if (theirs) std::printf("%8.3f ", tick.roundTrips / static_cast<double>(theirRoundTrips));
    else std::printf("%8s ", "-");
    std::printf("%5.1f (%5.1f)", median(tick.times), best(tick.times));
    if (!search.allCorrect) std::printf(" (a CRC was wrong)");
    if (theirs && listed != search.found) std::printf(" (owdir listed %zu)", listed);
    if (!serverTrouble.empty()) std::printf(" (%s)", serverTrouble.c_str());
    std::printf("\n");
    std::fflush(stdout);
  }
  return failures;
}

}  // namespace

int main() {
  const bool serverInstalled = onPath("owserver") && onPath("owdir");
  std::string folder = (std::filesystem::temp_directory_path() / "tessik-search-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::printf("Bus search on the simulated adapter: a run's first search on an unchanged bus,\n"
              "without the list of the bus last seen and with it, beside owdir /uncached\n");
  if (!serverInstalled) std::printf("(owserver and owdir are not installed: our figures alone)\n");
  int failures = 0;
  for (const auto latency : kLatencies) failures += searchAt(latency, serverInstalled, folder);
  std::filesystem::remove_all(folder);
  std::printf("\nTargets: at 8 devices the first search's round trips at most 0.85 of owdir's;\n"
              "with the list at most 2.2 round trips a device. Load average now: %s\n",
              loadAverage().c_str());
  return failures == 0 ? 0 : 1;
}

// Reports the DS2480B beside the passive adapter on the same simulated bus of 8
// thermometers, at an echo latency of 0 and of 1 ms: the search's round trips (beside
// `owdir /uncached` of `owserver -d` over a twin of the bus, where it is installed), a
// watch tick's on the unchanged bus, and a read of the 8 thermometers: the round trips
// after the conversion, a thermometer. Targets: the search at most owserver's round trips
// and at most the devices plus 2; after the one conversion at most one round trip a
// thermometer; a watch tick at most 1.2 round trips a device.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "FreeLocalPort.h"
#include "AdapterSimulator.h"
#include "BenchTools.h"
#include "KnownBusSearch.h"
#include "PortAdapter.h"
#include "RomSearch.h"
#include "StoppableSleep.h"
#include "TComPort.h"
#include "ThermometerReader.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

constexpr int kDevices = 8;

struct Figures {
  int searchTrips = 0;
  int tickTrips = 0;
  double readTripsAfterConversion = 0;  // a thermometer
  bool complete = false;
};

// The records from the last conversion's end (the pull-up ended, or the last poll) on.
size_t recordsAfterConversion(const std::vector<ExchangeRecord>& records, const std::vector<uint8_t>& endMark) {
  size_t last = records.size();
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].received == endMark) last = i;
  return last == records.size() ? 0 : records.size() - last - 1;
}

Figures measure(AdapterSimulator& simulator, AdapterChoice choice) {
  Figures figures;
  TComPort port;
  port.SetPort(simulator.terminalPath());
  port.Open();
  PortAdapter adapter(port, choice);
  if (!adapter.open()) return figures;
  const auto idle = [](std::chrono::microseconds time) { return SleepUnlessStopped(time, {}); };
  const SearchResult search = RomSearch(adapter.master()).run();
  figures.searchTrips = search.roundTrips;
  const SearchResult tick = KnownBusSearch(adapter.master()).run(KnownBus(search));
  figures.tickTrips = tick.roundTrips;
  simulator.clearRecords();
  const BusReading reading = ThermometerReader(adapter.master(), idle).readAll(FoundCodes(search));
  // A poll is one read slot: a single-bit command to the chip, a read slot to the UART.
  const std::vector<uint8_t> poll = choice == AdapterChoice::Ds2480b ? std::vector<uint8_t>{0x95}
                                                                      : std::vector<uint8_t>{0xFE};
  figures.readTripsAfterConversion = recordsAfterConversion(simulator.records(), poll) / double(kDevices);
  figures.complete = search.outcome == SearchOutcome::Devices && search.devices.size() == kDevices &&
                     tick.outcome == SearchOutcome::Devices && reading.outcome == BusReadOutcome::Read;
  return figures;
}

// owserver -d's round trips for one listing of the twin's bus: each chunk the twin
// answers is one. Its output flush waits a little (see TcflushDelay.cpp).
std::optional<size_t> serverRoundTrips(AdapterSimulator& twin) {
  const std::string address = "127.0.0.1:" + std::to_string(FreeLocalPort());
  setenv("LD_PRELOAD", TESSIK_TCFLUSH_DELAY, 1);
  const pid_t pid = spawn({"owserver", "-d", twin.terminalPath(), "-p", address, "--foreground"});
  unsetenv("LD_PRELOAD");
  std::string listing;
  bool up = false;
  for (const auto start = Clock::now(); !up && Clock::now() - start < 20s;) {
    up = runForOutput({"owdir", "-s", address, "/uncached"}, listing) && !listing.empty();
    if (!up) std::this_thread::sleep_for(100ms);
  }
  std::optional<size_t> trips;
  if (up) {
    const size_t before = twin.records().size();
    if (runForOutput({"owdir", "-s", address, "/uncached"}, listing)) trips = twin.records().size() - before;
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return trips;
}

}  // namespace

int main() {
  const bool serverInstalled = onPath("owserver") && onPath("owdir");
  std::printf("The DS2480B beside the passive adapter, %d simulated thermometers\n", kDevices);
  std::printf("%7s %8s | %12s %8s | %10s %9s | %18s\n", "latency", "adapter", "search trips", "owserver",
              "tick trips", "a device", "read trips after a");
  std::printf("%7s %8s | %12s %8s | %10s %9s | %18s\n", "", "", "", "-d", "", "", "conversion, each");
  int failures = 0;
  for (const auto latency : {0us, 1000us}) {
    for (const AdapterChoice choice : {AdapterChoice::Passive, AdapterChoice::Ds2480b}) {
      SimulatorConfig config;
      config.devices = thermometerBus(kDevices);
      config.echoLatency = latency;
      config.adapter = choice == AdapterChoice::Ds2480b ? SimulatedAdapter::Ds2480b : SimulatedAdapter::Passive;
      AdapterSimulator simulator(config);
      simulator.start();
      Figures figures;
      try {
        figures = measure(simulator, choice);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
      }
      std::optional<size_t> theirs;
      if (serverInstalled && choice == AdapterChoice::Ds2480b) {
        AdapterSimulator twin(config);
        twin.start();
        theirs = serverRoundTrips(twin);
      }
      std::printf("%5.0f ms %8s | %12d %8s | %10d %9.2f | %18.2f%s\n", latency.count() / 1000.0,
                  choice == AdapterChoice::Ds2480b ? "DS2480B" : "passive", figures.searchTrips,
                  theirs ? std::to_string(*theirs).c_str() : "-", figures.tickTrips,
                  figures.tickTrips / double(kDevices), figures.readTripsAfterConversion,
                  figures.complete ? "" : "  (did not complete)");
      std::fflush(stdout);
      if (!figures.complete) ++failures;
    }
  }
  std::printf("Targets for the DS2480B: search trips at most owserver -d's and at most %d; a tick at most\n"
              "1.2 a device; after the conversion at most 1 a thermometer. Load average now: %s\n",
              kDevices + 2, loadAverage().c_str());
  return failures == 0 ? 0 : 1;
}

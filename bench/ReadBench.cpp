// Reports the time to read 8 thermometers with supplies of their own that finish
// converting at 600 ms: ours (one Skip ROM conversion, asked until the last is done,
// then each scratchpad) beside `digitemp_DS9097 -a` over a twin of the bus, where
// digitemp is installed, at an echo latency of 0 and of 1 ms; median of 3 runs each.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AdapterSimulator.h"
#include "BenchTools.h"
#include "BusMaster.h"
#include "PassiveAdapter.h"
#include "ComPortExchange.h"
#include "StoppableSleep.h"
#include "TComPort.h"
#include "ThermometerReader.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

constexpr int kRuns = 3;
constexpr int kThermometers = 8;
// Each thermometer is set to take 600 ms to convert.
constexpr double kConversionMs = 600;

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one character after each match, so overlapping matches are counted too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// False unless every thermometer gave a temperature.
bool readOurselves(TComPort& port, const std::vector<RomCode>& bus, std::vector<double>& times) {
  // The exchange and the adapter are made anew for each run; only the port stays open across runs.
  ComPortExchange exchange(port);
  PassiveAdapter master(exchange);
  // The reader's waits are plain sleeps with nothing that can stop them.
  const auto idle = [](std::chrono::microseconds time) { return SleepUnlessStopped(time, {}); };
  const auto start = Clock::now();
  const BusReading reading = ThermometerReader(master, idle).readAll(bus);
  // The time is kept before the outcome is checked, so a failed run still counts in the median.
  times.push_back(msSince(start));
  if (reading.outcome != BusReadOutcome::Read || reading.readings.size() != bus.size()) return false;
  for (const DeviceReading& device : reading.readings)
    if (device.reading.kind != ReadingKind::Temperature) return false;
  return true;
}

void readAt(std::chrono::microseconds latency, bool digitempInstalled, const std::filesystem::path& folder) {
  SimulatorConfig config;
  config.devices = thermometerBus(kThermometers);
  // Every device on the bus gets the same conversion time.
  for (const RomCode& code : config.devices) config.profile.conversionMs[code] = kConversionMs;
  config.echoLatency = latency;
  // The simulator keeps no record of exchanges here, since only times are reported.
  config.keepRecords = false;
  AdapterSimulator simulator(config);
  simulator.start();
  // digitemp gets a twin of the bus, set up once with its own search (-i).
  AdapterSimulator twin(config);
  twin.start();
  const std::string digitempConfig = (folder / "digitemp.conf").string();
  std::string output;
  // The search with -i writes the configuration file and is not timed; when it fails, or digitemp
  // is absent, digitemp gets no timed runs at all.
  const bool digitemp = digitempInstalled &&
                        runForOutput({"digitemp_DS9097", "-q", "-i", "-s", twin.terminalPath(), "-c",
                                      digitempConfig}, output);
  TComPort port;
  port.SetPort(simulator.terminalPath());
  port.Open();

  std::vector<double> ours;
  std::vector<double> theirs;
  bool oursRead = true;
  // Starts false when digitemp cannot take part, so its row shows no figures.
  bool theirsRead = digitemp;
  for (int run = 0; run < kRuns; ++run) {
    // &= keeps a failure sticky across runs, while every run is still timed.
    oursRead &= readOurselves(port, config.devices, ours);
    if (!digitemp) continue;
    const auto start = Clock::now();
    theirsRead &= runForOutput({"digitemp_DS9097", "-q", "-a", "-c", digitempConfig}, output);
    theirs.push_back(msSince(start));
    // A run counts as read only when the output holds " C: " once for each of the 8 thermometers.
    theirsRead &= occurrences(output, " C: ") == kThermometers;
  }
  // Median with the best in brackets; the ratio is ours over digitemp's medians, for example 700
  // ms beside 1400 ms gives 0.50.
  std::printf("%10.0f ms | %8.0f (%5.0f)%s | ", latency.count() / 1000.0, median(ours), best(ours),
              oursRead ? "" : " (a reading failed)");
  if (digitemp)
    std::printf("%8.0f (%5.0f)%s | %5.2f\n", median(theirs), best(theirs),
                theirsRead ? "" : " (a reading failed)", median(ours) / median(theirs));
  else
    std::printf("%16s | %5s\n", digitempInstalled ? "(its -i failed)" : "-", "-");
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessik-read-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = pattern;
  const bool digitempInstalled = onPath("digitemp_DS9097");
  std::printf("Reading %d thermometers that finish converting at %.0f ms, median of %d runs\n",
              kThermometers, kConversionMs, kRuns);
  if (!digitempInstalled) std::printf("(digitemp is not installed: our figures alone)\n");
  std::printf("%13s | %16s | %16s | %5s\n", "echo latency", "read ms (best)", "digitemp -a ms",
              "ratio");
  // Both latencies share the folder; the second search with -i writes over the first's
  // configuration file.
  for (const auto latency : {0us, 1000us}) readAt(latency, digitempInstalled, folder);
  std::printf("Load average now: %s\n", loadAverage().c_str());
  // Removes the folder with digitemp's configuration in it.
  std::filesystem::remove_all(folder);
  return 0;
}

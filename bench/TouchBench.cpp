// Reports how soon a device touched to the reader shows up while Watch is on and 8
// devices rest on the bus: in the Devices window's log and in the output of `--watch`,
// each the median of 10 touches counted from the moment the device is on the simulated
// line, at an echo latency of 0 and of 1 ms (a USB serial converter in its low-latency
// mode); and the share of one core each watch takes on the resting bus. Both run in a
// process of their own (the window in watch_probe), so that their processor time is
// theirs alone. The touches come at random moments, 250 to 500 ms apart.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AdapterSimulator.h"
#include "BenchTools.h"
#include "RomCode.h"
#include "SandboxedProgram.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

constexpr int kTouches = 10;
constexpr auto kPatience = 10s;
constexpr auto kResting = 5s;  // the processor time is counted over this much of the resting bus
const RomCode kTouched = *parseRomCode("01 AA BB CC DD EE FF");  // an iButton's serial number

std::string codeText(const RomCode& code) {
  std::string text;
  char digits[3];
  for (const uint8_t byte : code) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    text += digits;
  }
  return text;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Touches the device to the bus kTouches times and asks `seen(event, count)` whether the
// count-th line of that event ("arrived", "left") has shown up; gives each arrival's
// delay in ms, or nothing when one never came.
std::vector<double> touchRepeatedly(AdapterSimulator& simulator, const std::vector<RomCode>& resting,
                                    const std::function<bool(const std::string&, size_t)>& seen) {
  std::mt19937 random(1216);
  std::uniform_int_distribution<int> phase(0, 249);
  std::vector<RomCode> touchedBus = resting;
  touchedBus.push_back(kTouched);
  const auto waitFor = [&](const std::string& event, size_t count) {
    for (const auto start = Clock::now(); Clock::now() - start < kPatience;)
      if (seen(event, count)) return true;
    return false;
  };
  std::vector<double> delays;
  for (int touch = 1; touch <= kTouches; ++touch) {
    const auto pause = Clock::now() + std::chrono::milliseconds(250 + phase(random));
    while (Clock::now() < pause) seen("", 0);
    // From the simulator's next chunk on, the device is on the line.
    simulator.setDevices(touchedBus);
    const auto touched = Clock::now();
    if (!waitFor("arrived", touch)) return {};
    delays.push_back(msSince(touched));
    simulator.setDevices(resting);
    if (!waitFor("left", touch)) return {};
  }
  return delays;
}

SimulatorConfig restingBus(std::chrono::microseconds latency) {
  SimulatorConfig config;
  config.devices = thermometerBus(8);
  config.echoLatency = latency;
  config.keepRecords = false;
  return config;
}

// A watch in a process of its own, its log lines on standard output: `--watch`, or the
// Devices window in the probe. Its first search walks the bus (the cache folder is new).
struct Watching {
  std::vector<double> delays;  // empty: a touch was not reported
  double processorShare = -1;  // of one core, on the resting bus; below 0: not measured
};

Watching touchAWatch(AdapterSimulator& simulator, const std::string& program,
                     const std::vector<std::string>& args, const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder / "cache");
  std::filesystem::create_directories(folder / "lock");
  SandboxedProgram watch(ProgramLaunch{program, args,
                                       {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=offscreen",
                                        "XDG_CACHE_HOME=" + (folder / "cache").string()},
                                       (folder / "lock").string()});
  const std::string code = codeText(kTouched);
  const auto seen = [&](const std::string& event, size_t count) {
    if (event.empty()) {
      std::this_thread::sleep_for(1ms);
      return false;
    }
    return watch.waitForOutput(
        [&](const std::string& out) { return occurrences(out, "  " + event + "  " + code) >= count; }, 2ms);
  };
  Watching watching;
  // The watch's first search lists the resting devices: their lines come first.
  if (!watch.waitForOutput([](const std::string& out) { return occurrences(out, "  arrived  ") >= 8; },
                           kPatience))
    return watching;
  // Left alone meanwhile: the benchmark's own work would not count, but it would take
  // the processor from the watch on a busy machine.
  const double before = processorSeconds(watch.pid());
  const auto start = Clock::now();
  std::this_thread::sleep_for(kResting);
  const double used = processorSeconds(watch.pid()) - before;
  if (before >= 0 && used >= 0) watching.processorShare = used / (msSince(start) / 1000.0);
  watching.delays = touchRepeatedly(simulator, thermometerBus(8), seen);
  watch.signal(SIGTERM);
  watch.waitForEnd(kPatience);
  return watching;
}

void report(const char* where, const Watching& watching) {
  if (watching.processorShare >= 0)
    std::printf("  %-22s %.1f %% of one core on the resting bus\n", where, 100 * watching.processorShare);
  const std::vector<double>& delays = watching.delays;
  if (delays.empty()) {
    std::printf("  %-22s a touch was not reported within %lld s\n", where,
                static_cast<long long>(kPatience.count()));
    return;
  }
  std::printf("  %-22s median %6.1f ms, best %6.1f, worst %6.1f\n", "", median(delays), best(delays),
              *std::max_element(delays.begin(), delays.end()));
  std::vector<double> sorted = delays;
  std::sort(sorted.begin(), sorted.end());
  std::printf("  %-22s each:", "");
  for (const double delay : sorted) std::printf(" %.0f", delay);
  std::printf("\n");
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessik-touch-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = pattern;
  std::printf("A device touched to the reader while Watch is on, 8 devices resting:\n"
              "from its arrival on the simulated line to its line, %d touches; and the\n"
              "processor time the watch takes on the resting bus over %.0f s, as a share of one core\n",
              kTouches, std::chrono::duration<double>(kResting).count());
  for (const auto latency : {0us, 1000us}) {
    std::printf("Echo latency %.0f ms, load average %s\n", latency.count() / 1000.0, loadAverage().c_str());
    {
      AdapterSimulator simulator(restingBus(latency));
      simulator.start();
      const std::filesystem::path run = folder / "window";
      std::filesystem::create_directories(run);
      const std::string settings = (run / "Tessik.INI").string();
      std::FILE* ini = std::fopen(settings.c_str(), "w");
      std::fprintf(ini, "[Main]\nCOMPort=%s\nBaudrate=9600\n", simulator.terminalPath().c_str());
      std::fclose(ini);
      report("Devices window:", touchAWatch(simulator, TESSIK_WATCH_PROBE, {settings}, run));
    }
    {
      AdapterSimulator simulator(restingBus(latency));
      simulator.start();
      report("--watch:", touchAWatch(simulator, TESSIK_EXECUTABLE, {"--watch", "--port", simulator.terminalPath()},
                                     folder / "shell"));
    }
  }
  std::printf("Targets: a median of at most 100 ms at 1 ms of echo latency; at most 5 %% of one core.\n"
              "Load average now: %s\n", loadAverage().c_str());
  std::filesystem::remove_all(folder);
  return 0;
}

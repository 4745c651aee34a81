// Reports the served bus at 1 ms of echo latency: `owread /uncached/28.../temperature`
// through `tessik-reader --serve` and through owserver on the same simulated bus, in
// turns, with each one's round trips on the wire; then 8 clients making 20 reads each at
// once through Tessik, whether every answer was right, and their median and 99th-percentile
// latency.

#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "FreeLocalPort.h"
#include "AdapterSimulator.h"
#include "BenchTools.h"
#include "OwClient.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

// Each turn starts a fresh server of each kind and times kReadsATurn reads. Five turns of five
// reads give 25 reads a side, the divisor used in main.
constexpr int kTurns = 5;
constexpr int kReadsATurn = 5;
constexpr int kClients = 8;
constexpr int kReadsAClient = 20;
// Every simulated thermometer is set to 23.0625, and owread must print exactly this right-aligned
// text. Any other text counts as wrong.
const char* const kExpected = "     23.0625";

// A server on the bus, on a loopback port of its own; ended with the object.
class Served {
 public:
  // The process starts here. port_ is kept only for address(); the caller passes the same port to
  // the server in args.
  Served(std::vector<std::string> args, int port) : port_(port), pid_(spawn(std::move(args), -1)) {}
  ~Served() {
    // SIGTERM first, then up to 300 polls 10 ms apart (3 s). Only a server still running after
    // that gets SIGKILL and a blocking wait, so it is reaped before the next turn.
    kill(pid_, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++waited) std::this_thread::sleep_for(10ms);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  bool read(const std::string& path, std::string& text) const {
    return runForOutput({"owread", "-s", address(), path}, text);
  }
  // Polls every 100 ms for up to 20 s, taking a real read with non-empty output as proof that the
  // server answers and reaches the bus.
  bool waitUntilUp(const std::string& path) const {
    std::string text;
    for (const auto start = Clock::now(); Clock::now() - start < 20s; std::this_thread::sleep_for(100ms))
      if (read(path, text) && !text.empty()) return true;
    return false;
  }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_;
};

struct Turns {
  std::vector<double> times;
  size_t roundTrips = 0;
  int wrong = 0;
};

// A server that never comes up has all of this turn's reads counted wrong, and no times are added.
// Only simulator records gained during the timed reads count as round trips, so the read in
// waitUntilUp is left out.
void timeReads(const Served& server, AdapterSimulator& simulator, const std::string& path, Turns& turns) {
  if (!server.waitUntilUp(path)) {
    turns.wrong += kReadsATurn;
    return;
  }
  const size_t before = simulator.records().size();
  for (int i = 0; i < kReadsATurn; ++i) {
    std::string text;
    const auto start = Clock::now();
    const bool read = server.read(path, text);
    // The time is kept for wrong reads too, so the median covers every attempt.
    turns.times.push_back(msSince(start));
    if (!read || text != kExpected) {
      ++turns.wrong;
      std::printf("  a wrong answer: '%s'\n", text.c_str());
    }
  }
  turns.roundTrips += simulator.records().size() - before;
}

// Sorts a copy and picks index floor(fraction × n), clamped to the last one. With 160 values and
// 0.99 the index is 158; an empty list gives 0.
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// Each client reads a thermometer of its own, fresh each time, on one connection a read.
void manyClients(int port, const std::vector<RomCode>& thermometers) {
  // Each client thread writes only its own vector, so no lock is needed. wrong is shared, hence
  // atomic.
  std::vector<std::vector<double>> latencies(kClients);
  std::atomic<int> wrong = 0;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      const std::string path = "/uncached/" + RomCodeFormText(thermometers[static_cast<size_t>(c)], RomCodeForm::FamilyDotId) +
                               "/temperature";
      for (int i = 0; i < kReadsAClient; ++i) {
        // A new OwClient for every read makes each read pay for its own connection.
        OwClient client(port);
        const auto start = Clock::now();
        client.request(ow::kRead, path);
        const auto reply = client.reply(30s);
        latencies[static_cast<size_t>(c)].push_back(msSince(start));
        // Only the first header.size bytes of the payload are compared. No reply within 30 s
        // counts as wrong.
        if (!reply || reply->payload.substr(0, static_cast<size_t>(reply->header.size)) != kExpected) ++wrong;
      }
    });
  // All threads are joined before their vectors are merged.
  for (std::thread& client : clients) client.join();
  std::vector<double> all;
  for (const auto& mine : latencies) all.insert(all.end(), mine.begin(), mine.end());
  std::printf("%d clients x %d reads at once: %s, latency median %.0f ms, 99th percentile %.0f ms\n", kClients,
              kReadsAClient, wrong == 0 ? "all correct" : (std::to_string(wrong.load()) + " wrong").c_str(),
              median(all), percentile(all, 0.99));
}

}  // namespace

int main() {
  if (!onPath("owread")) {
    std::printf("Serving the bus: ow-shell is not installed, nothing to measure\n");
    return 0;
  }
  SimulatorConfig config;
  config.devices = thermometerBus(kClients);
  for (const RomCode& code : config.devices) config.profile.celsius[code] = 23.0625;
  config.echoLatency = 1ms;
  AdapterSimulator simulator(config);
  simulator.start();
  const std::string terminal = simulator.terminalPath();
  // The timed turns read the first thermometer, while manyClients gives each client its own.
  const std::string path =
      "/uncached/" + RomCodeFormText(config.devices.front(), RomCodeForm::FamilyDotId) + "/temperature";
  const bool owserverInstalled = onPath("owserver");

  std::printf("Serving the bus at 1 ms of echo latency: owread %s, %d turns of %d reads\n", path.c_str(), kTurns,
              kReadsATurn);
  Turns ours, theirs;
  for (int turn = 0; turn < kTurns; ++turn) {
    {
      const int port = FreeLocalPort();
      const Served tessik({TESSIK_EXECUTABLE, "--serve", "--listen", "127.0.0.1:" + std::to_string(port), "--port",
                           terminal},
                          port);
      timeReads(tessik, simulator, path, ours);
    }
    if (!owserverInstalled) continue;
    const int port = FreeLocalPort();
    const Served owserver({"owserver", "--passive=" + terminal, "--8bit", "-p", "127.0.0.1:" + std::to_string(port),
                           "--foreground"},
                          port);
    timeReads(owserver, simulator, path, theirs);
  }
  const double reads = kTurns * kReadsATurn;
  std::printf("Tessik:   %.0f ms a read (median), %.1f round trips a read%s\n", median(ours.times),
              static_cast<double>(ours.roundTrips) / reads, ours.wrong ? ", some reads wrong" : "");
  if (owserverInstalled) {
    std::printf("owserver: %.0f ms a read (median), %.1f round trips a read%s\n", median(theirs.times),
                static_cast<double>(theirs.roundTrips) / reads, theirs.wrong ? ", some reads wrong" : "");
    // max with 1 keeps the division defined when owserver made no round trips.
    std::printf("ratio Tessik/owserver: time %.2f, round trips %.2f (target: round trips at most 1)\n",
                median(ours.times) / median(theirs.times),
                static_cast<double>(ours.roundTrips) / static_cast<double>(std::max<size_t>(theirs.roundTrips, 1)));
  }

  const int port = FreeLocalPort();
  const Served tessik({TESSIK_EXECUTABLE, "--serve", "--listen", "127.0.0.1:" + std::to_string(port), "--port", terminal},
                      port);
  // If this last server never comes up, the concurrent phase is skipped without a word.
  if (tessik.waitUntilUp(path)) manyClients(port, config.devices);
  return 0;
}

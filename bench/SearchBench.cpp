// Reports how long a search of the whole simulated bus takes and how many round trips
// it makes, for 1, 8 and 32 devices; where the 1-Wire file-system server is installed,
// also its `owdir /uncached` time over a simulated bus of the same devices, and the ratio
// of the two.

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
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "AdapterSimulator.h"
#include "BusMaster.h"
#include "ComPortExchange.h"
#include "RomSearch.h"
#include "TComPort.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRuns = 7;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The least disturbed run: on a busy machine the median carries the other programs' load.
double best(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// Thermometers with random serial numbers from a fixed seed, so every run meets the same bus.
std::vector<RomCode> busOf(int count) {
  std::mt19937 random(20261216u + static_cast<unsigned>(count));
  std::vector<RomCode> devices;
  while (static_cast<int>(devices.size()) < count) {
    char text[15];
    std::snprintf(text, sizeof text, "28%06X%06X", static_cast<unsigned>(random() & 0xFFFFFF),
                  static_cast<unsigned>(random() & 0xFFFFFF));
    const RomCode code = *parseRomCode(text);
    if (std::find(devices.begin(), devices.end(), code) == devices.end()) devices.push_back(code);
  }
  return devices;
}

struct OurFigures {
  std::vector<double> times;
  int roundTrips = 0;
  size_t found = 0;
  bool allCorrect = true;
};

// One search on the open port; false when it did not run to its end.
bool searchOurselves(TComPort& port, OurFigures& figures) {
  ComPortExchange exchange(port);
  BusMaster master(exchange);
  const auto start = Clock::now();
  const SearchResult result = RomSearch(master).run();
  figures.times.push_back(msSince(start));
  figures.roundTrips = result.roundTrips;
  figures.found = result.devices.size();
  for (const FoundDevice& device : result.devices) figures.allCorrect &= device.crcCorrect;
  return result.outcome == SearchOutcome::Devices;
}

std::string loadAverage() {
  double load[3] = {};
  if (getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

bool onPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A loopback port nobody listens on just now.
int freeLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

pid_t spawn(std::vector<std::string> args, int outFd) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(outFd >= 0 ? outFd : devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The listing of `owdir`, or nothing when it failed.
std::optional<std::string> owdir(const std::string& server) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  const pid_t pid = spawn({"owdir", "-s", server, "/uncached"}, pipeFds[1]);
  close(pipeFds[1]);
  std::string listing;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) listing.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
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
      : address_("127.0.0.1:" + std::to_string(freeLocalPort())),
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

}  // namespace

int main() {
  const bool serverInstalled = onPath("owserver") && onPath("owdir");
  std::printf("Bus search on the simulated adapter, median of %d runs\n", kRuns);
  if (!serverInstalled)
    std::printf("(owserver and owdir are not installed: our figures alone)\n");
  std::printf("%7s %5s %11s %6s %16s %16s %6s %5s\n", "devices", "found", "round trips",
              "target", "search ms (best)", "owdir ms (best)", "listed", "ratio");
  int failures = 0;
  for (const int count : {1, 8, 32}) {
    SimulatorConfig config;
    config.devices = busOf(count);
    AdapterSimulator simulator(config);
    simulator.start();
    TComPort port;
    port.SetPort(simulator.terminalPath());
    try {
      port.Open();
    } catch (const std::exception& error) {
      std::printf("%8d  %s\n", count, error.what());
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
    OurFigures ours;
    std::vector<double> theirTimes;
    size_t listed = 0;
    bool complete = true;
    for (int run = 0; run < kRuns && complete; ++run) {
      try {
        complete = searchOurselves(port, ours);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "search: %s\n", error.what());
        complete = false;
      }
      if (server && !server->list(theirTimes, listed)) {
        server.reset();
        serverTrouble = "owdir failed";
      }
    }
    server.reset();
    if (!complete) {
      std::printf("%8d  the search did not complete\n", count);
      ++failures;
      continue;
    }
    // 64 round trips per device plus the reset and the command of each pass.
    const int target = 66 * count;
    const double ourMs = median(ours.times);
    std::printf("%7d %5zu %11d %6d %8.1f (%5.1f)", count, ours.found, ours.roundTrips, target,
                ourMs, best(ours.times));
    if (!ours.allCorrect) std::printf(" (a CRC was wrong)");
    if (theirTimes.size() == static_cast<size_t>(kRuns) && serverTrouble.empty())
      std::printf(" %8.1f (%5.1f) %6zu %5.2f", median(theirTimes), best(theirTimes), listed,
                  ourMs / median(theirTimes));
    else if (serverInstalled)
      std::printf("  (%s)", serverTrouble.c_str());
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("Targets: round trips = target; ratio (median search / median owdir) at most 1.0\n"
              "for 8 devices. Load average now: %s\n", loadAverage().c_str());
  return failures == 0 ? 0 : 1;
}

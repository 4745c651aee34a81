// Reports the median time from process start to the window shown with its
// settings loaded, and the peak memory, over repeated starts of the probe.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PseudoTerminal.h"

extern char** environ;

namespace {

struct Run {
  double milliseconds;
  long peakKilobytes;
};

Run startOnce(const std::string& probe) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(probe.c_str()), nullptr};

  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ) != 0)
    throw std::runtime_error("cannot start " + probe);
  close(out[1]);
  char line[16] = {};
  const ssize_t n = read(out[0], line, sizeof line - 1);
  const auto shown = std::chrono::steady_clock::now();
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  posix_spawn_file_actions_destroy(&actions);
  if (n <= 0 || std::string(line).rfind("shown", 0) != 0) throw std::runtime_error("probe failed");
  return {std::chrono::duration<double, std::milli>(shown - started).count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::stoi(argv[1]) : 21;
  const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
  const std::string probe = (folder / "tessik_startup_probe").string();

  PseudoTerminal port;  // the probe opens this, never a real device
  std::ofstream(folder / "Tessik.INI") << "[Main]\nCOMPort=" << port.slavePath()
                                       << "\nBaudrate=9600\n";
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  startOnce(probe);  // warm the file cache
  std::vector<double> times;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    const Run run = startOnce(probe);
    times.push_back(run.milliseconds);
    peak = std::max(peak, run.peakKilobytes);
  }
  std::sort(times.begin(), times.end());
  std::printf("start-up to window shown, settings loaded: median %.1f ms (min %.1f, max %.1f) over %d starts\n",
              times[times.size() / 2], times.front(), times.back(), runs);
  std::printf("peak memory: %.1f MB\n", static_cast<double>(peak) / 1024.0);
  std::printf("targets: at most 150 ms and 40 MB\n");
  return 0;
}

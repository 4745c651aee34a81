// Starts the program's probe and a bare Qt window with the same widgets in
// turn and reports the median time from process start to the first painted
// window, the program's time as a ratio to the bare window's, the peak memory,
// and the CPU the program uses over 3 s idle with its port open (watched from
// outside, so the watching does not wake it). Runs on xcb
// when a display is there (try xvfb-run), offscreen otherwise.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PseudoTerminal.h"

extern char** environ;

namespace {

struct Run {
  double milliseconds = 0;  // start to "shown"
  long peakKilobytes = 0;
  double idleCpuMs = 0;     // CPU used over the watched idle time
  std::string output;       // everything the probe printed
};

constexpr int kIdleMs = 3000;

// Time every thread of the process has spent on a CPU, from the scheduler's
// own count: reading it does not wake the process.
double cpuMsOf(pid_t pid) {
  double total = 0;
  const auto tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream stat(task.path() / "schedstat");
    unsigned long long runNs = 0;
    if (stat >> runNs) total += runNs / 1e6;
  }
  return total;
}

// Reads the probe's output: up to its first line, or to its end.
void readOutput(int fd, std::string& text, bool untilShown) {
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    if (untilShown && text.find('\n') != std::string::npos) break;
  }
}

// Starts a probe and waits for "shown"; with `watchIdle` it then measures the
// CPU the probe uses while it idles.
Run startOnce(const std::string& probe, bool watchIdle = false) {
  const std::vector<std::string> args =
      watchIdle ? std::vector<std::string>{"--idle", std::to_string(kIdleMs + 1000)}
                : std::vector<std::string>{};
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(probe.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  Run run;
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + probe);
  close(out[1]);
  readOutput(out[0], run.output, true);
  run.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (watchIdle) {
    usleep(300 * 1000);  // let the start settle
    const double before = cpuMsOf(pid);
    usleep(kIdleMs * 1000);
    run.idleCpuMs = cpuMsOf(pid) - before;
  }
  readOutput(out[0], run.output, false);
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  posix_spawn_file_actions_destroy(&actions);
  if (run.output.rfind("shown\n", 0) != 0)
    throw std::runtime_error(probe + " failed: " + (run.output.empty() ? "no output" : run.output));
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

struct Series {
  std::vector<double> times;
  long peakKilobytes = 0;
  void add(const Run& run) {
    times.push_back(run.milliseconds);
    peakKilobytes = std::max(peakKilobytes, run.peakKilobytes);
  }
  double median() {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::stoi(argv[1]) : 21;
  const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
  const std::string program = (folder / "tessik_startup_probe").string();
  const std::string bare = (folder / "bare_window_probe").string();

  PseudoTerminal port;  // the probe opens this, never a real device
  std::ofstream(folder / "Tessik.INI") << "[Main]\nCOMPort=" << port.slavePath()
                                       << "\nBaudrate=9600\n";
  const bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
  setenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen", 0);

  startOnce(program);  // warm the file cache
  startOnce(bare);
  Series tessik, yardstick;
  for (int i = 0; i < runs; ++i) {  // in turn, so both see the same machine load
    tessik.add(startOnce(program));
    yardstick.add(startOnce(bare));
  }
  const double idle = startOnce(program, true).idleCpuMs;
  const double bareIdle = startOnce(bare, true).idleCpuMs;

  const double tessikMs = tessik.median();
  const double bareMs = yardstick.median();
  std::printf("platform: %s\n", std::getenv("QT_QPA_PLATFORM"));
  std::printf("start-up to the first painted window, median over %d starts each:\n", runs);
  std::printf("  Tessik %.1f ms, bare Qt window %.1f ms: ratio %.2f (target at most 1.10)\n",
              tessikMs, bareMs, tessikMs / bareMs);
  std::printf("peak memory: Tessik %.1f MB, bare window %.1f MB (target at most 35 MB)\n",
              tessik.peakKilobytes / 1024.0, yardstick.peakKilobytes / 1024.0);
  std::printf("CPU over %d s idle with the port open: Tessik %.2f ms, bare window %.2f ms (target 0)\n",
              kIdleMs / 1000, idle, bareIdle);
  return 0;
}

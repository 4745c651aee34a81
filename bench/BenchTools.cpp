/*
 * Gives the benchmarks figures over repeated timings, a process's processor time from /proc, the
 * load average as text, a repeatable simulated bus of thermometers, and a way to run other
 * programs. runForOutput builds on spawn: spawn forks and execs with the standard streams
 * redirected, and runForOutput reads the child's output through a pipe until end of file and then
 * reaps it. Nothing is shared between calls.
 */
#include "BenchTools.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "RomCode.h"

namespace bench {

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Fields 14 and 15 of /proc/PID/stat, user and system time in clock ticks, counted
// after the command name, which may hold blanks.
double processorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // The last ')' ends the command name, so blanks or brackets inside the name cannot shift the
  // fields; +2 skips the ')' and the blank after it, leaving field 3 first.
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return -1;
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  // Reads and drops fields 3 to 13, so the next two reads are fields 14 and 15.
  for (int number = 3; number < 14 && fields >> field; ++number) {
  }
  double user = 0, system = 0;
  if (!(fields >> user >> system)) return -1;
  // Clock ticks to seconds: for example 250 ticks at 100 ticks a second give 2.5 s.
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // With an even count the upper middle is taken: {1, 2, 3, 4} gives 3.
  return values[values.size() / 2];
}

double best(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

std::string loadAverage() {
  double load[3] = {};
  if (getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

std::vector<RomCode> thermometerBus(int count) {
  // The seed depends on the count, so buses of different sizes differ, yet each size is the same
  // on every run.
  std::mt19937 random(20261216u + static_cast<unsigned>(count));
  std::vector<RomCode> devices;
  while (static_cast<int>(devices.size()) < count) {
    char text[15];
    // "28" and two 24-bit values as 12 hex digits make 14 characters, which fit the 15-byte buffer
    // with its terminator.
    std::snprintf(text, sizeof text, "28%06X%06X", static_cast<unsigned>(random() & 0xFFFFFF),
                  static_cast<unsigned>(random() & 0xFFFFFF));
    const RomCode code = *parseRomCode(text);
    // A repeated code is dropped and drawn again, so the result holds exactly count distinct
    // codes.
    if (std::find(devices.begin(), devices.end(), code) == devices.end()) devices.push_back(code);
  }
  return devices;
}

bool onPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

pid_t spawn(std::vector<std::string> args, int outFd) {
  std::vector<char*> argv;
  // The pointers point into this function's own copy of args, which stays alive until execvp has
  // used them.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  // Only the child takes this branch; when execvp fails it exits with 127, which runForOutput
  // counts as a failure.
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

bool runForOutput(const std::vector<std::string>& args, std::string& output) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const pid_t pid = spawn(args, pipeFds[1]);
  // The parent must drop its write end, or read would never see end of file after the child exits.
  close(pipeFds[1]);
  output.clear();
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench

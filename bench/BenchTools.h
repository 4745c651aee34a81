#pragma once
// What the bus benchmarks share: figures, the simulated bus, and running a peer program.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "RomCodeDecoder.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start);
// The processor time a process has used so far, in seconds; below 0 when it cannot be read.
double processorSeconds(pid_t pid);
double median(std::vector<double> values);
// The least disturbed run: on a busy machine the median carries the other programs' load.
double best(const std::vector<double>& values);
std::string loadAverage();

// DS18B20s with random serial numbers from a fixed seed, so every run meets the same bus.
std::vector<RomCode> thermometerBus(int count);

bool onPath(const char* program);
// Starts `args` with its standard output on `outFd` (-1: nowhere), input and errors nowhere.
pid_t spawn(std::vector<std::string> args, int outFd = -1);
// Runs `args` to its end and gives its standard output; false when it failed.
bool runForOutput(const std::vector<std::string>& args, std::string& output);

}  // namespace bench

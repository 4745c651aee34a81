#pragma once
// A wait that a stop request cuts short, for the pauses between bus operations and the
// idle time of a thermometer's conversion.

#include <chrono>
#include <functional>

// Sleeps for `duration` in short steps, asking `stopRequested` between them.
// False when the request cut the wait short.
bool SleepUnlessStopped(std::chrono::steady_clock::duration duration,
                        const std::function<bool()>& stopRequested);

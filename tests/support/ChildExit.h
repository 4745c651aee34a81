#pragma once
// Waiting for a forked child with a time-out, so that a child that lives on
// fails its test instead of hanging it.

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <thread>

// The child's wait status, or nothing when it still runs after `timeout`.
inline std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  using namespace std::chrono_literals;
  for (auto waited = 0ms; waited < timeout; waited += 10ms) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

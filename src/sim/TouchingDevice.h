#pragma once
// A device touched to the reader and taken away again, over and over: on the bus for
// `onFor`, then off for `offFor`, starting on when the simulator starts.

#include <chrono>
#include <cstdint>

#include "RomCode.h"

struct TouchingDevice {
  RomCode code{};
  std::chrono::milliseconds onFor{1};
  std::chrono::milliseconds offFor{1};

  struct Phase {
    bool onBus = false;
    int64_t touch = 0;  // which touch this is (0 the first); a new touch is a fresh device
  };
  // Where the schedule stands `elapsed` after the start (before it: off).
  Phase phaseAt(std::chrono::steady_clock::duration elapsed) const;

  bool operator==(const TouchingDevice&) const = default;
};

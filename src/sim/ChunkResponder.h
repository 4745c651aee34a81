#pragma once
// The adapter's answer to each chunk of bytes read from the line, faults included.
// No I/O: the caller passes the frame in force and the arrival time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "BusLine.h"
#include "SimulatorConfig.h"
#include "UartFrame.h"

struct ChunkResponse {
  std::vector<uint8_t> echo;
  bool vanish = false;  // the adapter is gone after sending `echo`
};

class ChunkResponder {
 public:
  using Clock = std::chrono::steady_clock;

  ChunkResponder(const std::vector<RomCode>& devices, const FaultModes& faults,
                 Clock::duration burstGap);

  ChunkResponse respond(std::span<const uint8_t> received, const UartFrame& frame,
                        Clock::time_point arrival);

  // Fresh devices (all waiting for a reset); the fault counters keep running.
  void setDevices(const std::vector<RomCode>& devices);
  void setFaults(const FaultModes& faults) { faults_ = faults; }

  const BusLine& bus() const { return bus_; }

 private:
  std::vector<uint8_t> applyBurstFaults(std::vector<uint8_t> echo);

  BusLine bus_;
  FaultModes faults_;
  Clock::duration burstGap_;
  std::optional<Clock::time_point> lastArrival_;
  size_t answeredBytes_ = 0;
  size_t burstLost_ = 0;
  bool burstAddPending_ = false;
};

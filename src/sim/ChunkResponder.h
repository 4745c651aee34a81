#pragma once
// The adapter's answer to each chunk of bytes read from the line, faults included.
// No I/O: the caller passes the frame in force and the arrival time, which is also the
// clock the touch schedules and the bus's conversions follow (from the first arrival on).

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "BusLine.h"
#include "Ds2480bChip.h"
#include "SimulatorConfig.h"
#include "UartFrame.h"

struct ChunkResponse {
  std::vector<uint8_t> echo;
  bool vanish = false;  // the adapter is gone after sending `echo`
};

class ChunkResponder {
 public:
  using Clock = std::chrono::steady_clock;

  // Behind a DS2480B a parasite-powered device lives on the strong pull-up alone.
  ChunkResponder(const std::vector<RomCode>& devices, const FaultModes& faults,
                 Clock::duration burstGap, const BusProfile& profile = {},
                 SimulatedAdapter adapter = SimulatedAdapter::Passive);

  ChunkResponse respond(std::span<const uint8_t> received, const UartFrame& frame,
                        Clock::time_point arrival);

  // Devices that stay keep their state, new ones wait for a reset; the fault counters
  // keep running.
  void setDevices(const std::vector<RomCode>& devices);
  // The devices on the bus keep their state (see BusLine::setProfile).
  void setProfile(const BusProfile& profile) { bus_.setProfile(adapterProfile(profile)); }
  // The port was closed: the DS2480B, powered from it, starts afresh.
  void powerOn();
  // Arms the departures anew, counted against the bytes received since the start.
  void setFaults(const FaultModes& faults);
  // Devices that come and go, their schedules counted from `start`.
  void setTouching(const std::vector<TouchingDevice>& touching, Clock::time_point start);

  const BusLine& bus() const { return bus_; }

 private:
  struct Touch {
    TouchingDevice device;
    bool onBus = false;
    int64_t lastTouch = -1;  // the touch it was last put on the bus for
  };

  BusProfile adapterProfile(BusProfile profile) const;
  std::vector<uint8_t> lineExchange(std::span<const uint8_t> bytes, const UartFrame& frame);
  void followTouchSchedules(Clock::time_point arrival);
  std::vector<uint8_t> exchange(std::span<const uint8_t> bytes, const UartFrame& frame);
  void takeOffDeparted();
  void flipNoisyReadSlot(std::span<const uint8_t> received, const UartFrame& frame, std::vector<uint8_t>& echo);
  std::vector<uint8_t> applyBurstFaults(std::vector<uint8_t> echo);

  bool ds2480b_;
  BusLine bus_;
  std::optional<Ds2480bChip> chip_;
  std::vector<RomCode> devices_;  // the ones that stay, as last set
  std::vector<Touch> touching_;
  Clock::time_point touchStart_{};
  FaultModes faults_;
  size_t readSlots_ = 0;  // received at 115200 bit/s since the start
  std::vector<DeviceDeparture> pendingDepartures_;
  Clock::duration burstGap_;
  std::optional<Clock::time_point> lastArrival_;
  std::optional<Clock::time_point> firstArrival_;  // the bus clock's zero
  size_t receivedBytes_ = 0;  // every byte read, answered or not
  size_t answeredBytes_ = 0;
  size_t burstLost_ = 0;
  bool burstAddPending_ = false;
};

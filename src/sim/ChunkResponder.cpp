/*
 * Answers each chunk in a fixed order. It first moves the burst and bus clocks from the arrival
 * time, then follows the touch schedules and cuts the chunk at the vanish point. What is left runs
 * through the bus in stretches split at departures, and the read-slot flip and burst faults are
 * applied to the echo. Behind a passive adapter the BusLine's echo is the answer; behind a DS2480B
 * the chip answers each byte. receivedBytes_ counts every byte read and times departures, while
 * answeredBytes_ counts the bytes passed on and times vanishing.
 */
#include "ChunkResponder.h"

#include <algorithm>

namespace {

// Removes one element equal to `value`; false if there is none.
template <typename T>
bool eraseOne(std::vector<T>& items, const T& value) {
  const auto at = std::find(items.begin(), items.end(), value);
  if (at == items.end()) return false;
  items.erase(at);
  return true;
}

}  // namespace

ChunkResponder::ChunkResponder(const std::vector<RomCode>& devices, const FaultModes& faults,
                               Clock::duration burstGap, const BusProfile& profile, SimulatedAdapter adapter)
    : ds2480b_(adapter == SimulatedAdapter::Ds2480b),
      bus_(devices, adapterProfile(profile)),
      devices_(devices),
      faults_(faults),
      pendingDepartures_(faults.departures),
      burstGap_(burstGap) {
  // Only a DS2480B gets a chip; without one every exchange goes straight to bus_.
  if (ds2480b_) chip_.emplace(bus_);
}

BusProfile ChunkResponder::adapterProfile(BusProfile profile) const {
  if (ds2480b_) profile.weakPullup = true;
  return profile;
}

void ChunkResponder::powerOn() {
  if (chip_) chip_->powerOn();
}

// A DS2480B answers at its own rate only; a passive adapter echoes what the line did.
std::vector<uint8_t> ChunkResponder::lineExchange(std::span<const uint8_t> bytes, const UartFrame& frame) {
  if (!chip_) return bus_.exchange(bytes, frame);
  std::vector<uint8_t> replies;
  // Any other rate, data width or parity gets no reply at all.
  if (frame.rate != 9600 || frame.dataBits != 8 || frame.parity != UartParity::None) return replies;
  for (const uint8_t byte : bytes) {
    const std::vector<uint8_t> reply = chip_->receive(byte);
    replies.insert(replies.end(), reply.begin(), reply.end());
  }
  return replies;
}

void ChunkResponder::setDevices(const std::vector<RomCode>& devices) {
  // Starts from the new list and strikes out one copy per staying code; a kept code with no copy
  // left is detached. Old {A, A, B} and new {A, C}: the second A and B are detached, and C is
  // attached.
  std::vector<RomCode> added = devices;
  for (const RomCode& code : devices_)
    if (!eraseOne(added, code)) bus_.detach(code);
  for (const RomCode& code : added) bus_.attach(code);
  devices_ = devices;
}

void ChunkResponder::setFaults(const FaultModes& faults) {
  faults_ = faults;
  // Departures are counted against the bytes already received, so one whose afterBytes is at or
  // below that count fires at the start of the next answered chunk.
  pendingDepartures_ = faults.departures;
}

void ChunkResponder::setTouching(const std::vector<TouchingDevice>& touching, Clock::time_point start) {
  // Devices of the old schedules that are on the bus come off first; the new ones start off the
  // bus and wait for their schedule.
  for (const Touch& touch : touching_)
    if (touch.onBus) bus_.detach(touch.device.code);
  touching_.clear();
  for (const TouchingDevice& device : touching) touching_.push_back({device});
  touchStart_ = start;
}

ChunkResponse ChunkResponder::respond(std::span<const uint8_t> received, const UartFrame& frame,
                                      Clock::time_point arrival) {
  // A chunk arriving at least burstGap_ after the last starts a new burst: the lost-byte count
  // restarts and the added bytes are armed again.
  if (!lastArrival_ || arrival - *lastArrival_ >= burstGap_) {
    burstLost_ = 0;
    burstAddPending_ = true;
  }
  lastArrival_ = arrival;
  if (!firstArrival_) firstArrival_ = arrival;
  // The bus time is the time since the first chunk, in microseconds.
  const double nowUs = std::chrono::duration<double, std::micro>(arrival - *firstArrival_).count();
  if (chip_) chip_->timePasses(nowUs);
  else bus_.idleUntil(nowUs);
  followTouchSchedules(arrival);

  ChunkResponse response;
  size_t answered = received.size();
  if (faults_.vanishAfterBytes) {
    // The inner min keeps the subtraction from going below zero: with a limit of 10 and 8 bytes
    // already answered, 2 are left, so a 5-byte chunk is answered for 2 bytes and then the adapter
    // vanishes.
    const size_t left = *faults_.vanishAfterBytes - std::min(*faults_.vanishAfterBytes, answeredBytes_);
    if (answered >= left) {
      answered = left;
      response.vanish = true;
    }
  }
  answeredBytes_ += answered;
  // Unanswered chunks still count as received, so departures keep their place.
  if (faults_.noAdapter || answered == 0 || frame.rate <= 0) {
    receivedBytes_ += received.size();
    return response;
  }

  std::vector<uint8_t> echo = exchange(received.first(answered), frame);
  flipNoisyReadSlot(received.first(answered), frame, echo);
  response.echo = applyBurstFaults(std::move(echo));
  // exchange counted the answered bytes; this adds the bytes cut off by vanishing.
  receivedBytes_ += received.size() - answered;
  return response;
}

// Checked at every chunk, so a device is on the bus exactly while its schedule says so;
// a chunk in flight when it changes is answered as the schedule stood at its arrival.
void ChunkResponder::followTouchSchedules(Clock::time_point arrival) {
  for (Touch& touch : touching_) {
    const TouchingDevice::Phase phase = touch.device.phaseAt(arrival - touchStart_);
    // A new touch number while on the bus means the device was lifted and touched again, so it is
    // detached and attached afresh, waiting for a reset.
    const bool newTouch = phase.onBus && phase.touch != touch.lastTouch;
    if (touch.onBus && (!phase.onBus || newTouch)) {
      bus_.detach(touch.device.code);
      touch.onBus = false;
    }
    if (newTouch) {
      bus_.attach(touch.device.code);
      touch.onBus = true;
      touch.lastTouch = phase.touch;
    }
  }
}

// The bus sees the bytes in stretches, a departed device taken off between two of them.
std::vector<uint8_t> ChunkResponder::exchange(std::span<const uint8_t> bytes, const UartFrame& frame) {
  std::vector<uint8_t> echo;
  echo.reserve(bytes.size());
  size_t done = 0;
  while (done < bytes.size()) {
    takeOffDeparted();
    size_t until = bytes.size();
    for (const DeviceDeparture& departure : pendingDepartures_)
      until = std::min(until, done + (departure.afterBytes - receivedBytes_));
    const std::vector<uint8_t> part = lineExchange(bytes.subspan(done, until - done), frame);
    echo.insert(echo.end(), part.begin(), part.end());
    receivedBytes_ += until - done;
    done = until;
  }
  return echo;
}

void ChunkResponder::takeOffDeparted() {
  std::erase_if(pendingDepartures_, [&](const DeviceDeparture& departure) {
    if (departure.afterBytes > receivedBytes_) return false;
    // A departure whose code is on the bus but not among the staying devices belongs to a touching
    // device, whose entry is marked off the bus. A departure whose code is on no device is dropped
    // all the same.
    if (bus_.detach(departure.code) && !eraseOne(devices_, departure.code)) {
      for (Touch& touch : touching_)
        if (touch.onBus && touch.device.code == departure.code) {
          touch.onBus = false;
          break;
        }
    }
    return true;
  });
}

void ChunkResponder::flipNoisyReadSlot(std::span<const uint8_t> received, const UartFrame& frame,
                                      std::vector<uint8_t>& echo) {
  constexpr uint8_t kReadSlot = 0xFE;
  // Read slots are counted only at 115200 bit/s; bit 1 of the echo tells a 1 (FE) from a 0 (F8),
  // and the chosen slot's echo is replaced by the opposite.
  if (frame.rate != 115200) return;
  for (size_t i = 0; i < received.size() && i < echo.size(); ++i) {
    if (received[i] != kReadSlot) continue;
    if (faults_.flipReadSlot && readSlots_ == *faults_.flipReadSlot) echo[i] = (echo[i] & 0x02) ? 0xF8 : 0xFE;
    ++readSlots_;
  }
}

std::vector<uint8_t> ChunkResponder::applyBurstFaults(std::vector<uint8_t> echo) {
  // Up to loseBytes are dropped from the front of each burst, spread over its chunks: with
  // loseBytes 3 and echoes of 2 and 2 bytes, the first chunk loses both and the second loses one.
  const size_t lose = std::min(faults_.loseBytes - std::min(faults_.loseBytes, burstLost_), echo.size());
  echo.erase(echo.begin(), echo.begin() + static_cast<std::ptrdiff_t>(lose));
  burstLost_ += lose;
  // The added FF bytes go, once per burst, before its first echo that is not empty.
  if (burstAddPending_ && !echo.empty()) {
    echo.insert(echo.begin(), faults_.addBytes, 0xFF);
    burstAddPending_ = false;
  }
  return echo;
}

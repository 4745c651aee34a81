#include "ChunkResponder.h"

#include <algorithm>

ChunkResponder::ChunkResponder(const std::vector<RomCode>& devices, const FaultModes& faults,
                               Clock::duration burstGap)
    : bus_(devices), faults_(faults), burstGap_(burstGap) {}

void ChunkResponder::setDevices(const std::vector<RomCode>& devices) { bus_ = BusLine(devices); }

ChunkResponse ChunkResponder::respond(std::span<const uint8_t> received, const UartFrame& frame,
                                      Clock::time_point arrival) {
  if (!lastArrival_ || arrival - *lastArrival_ >= burstGap_) {
    burstLost_ = 0;
    burstAddPending_ = true;
  }
  lastArrival_ = arrival;

  ChunkResponse response;
  size_t answered = received.size();
  if (faults_.vanishAfterBytes) {
    const size_t left = *faults_.vanishAfterBytes - std::min(*faults_.vanishAfterBytes, answeredBytes_);
    if (answered >= left) {
      answered = left;
      response.vanish = true;
    }
  }
  answeredBytes_ += answered;
  if (faults_.noAdapter || answered == 0 || frame.rate <= 0) return response;

  response.echo = applyBurstFaults(bus_.exchange(received.first(answered), frame));
  return response;
}

std::vector<uint8_t> ChunkResponder::applyBurstFaults(std::vector<uint8_t> echo) {
  const size_t lose = std::min(faults_.loseBytes - std::min(faults_.loseBytes, burstLost_), echo.size());
  echo.erase(echo.begin(), echo.begin() + static_cast<std::ptrdiff_t>(lose));
  burstLost_ += lose;
  if (burstAddPending_ && !echo.empty()) {
    echo.insert(echo.begin(), faults_.addBytes, 0xFF);
    burstAddPending_ = false;
  }
  return echo;
}

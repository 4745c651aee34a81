#include "TouchingDevice.h"

TouchingDevice::Phase TouchingDevice::phaseAt(std::chrono::steady_clock::duration elapsed) const {
  const auto period = onFor + offFor;
  if (elapsed.count() < 0 || period.count() <= 0) return {};
  const int64_t touch = elapsed / period;
  return {elapsed - touch * period < onFor, touch};
}

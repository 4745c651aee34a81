#include "PresenceWindow.h"

#include <array>

namespace {

constexpr std::array<int, 4> kSampleUs = {52, 156, 260, 365};  // echo bits 4-7
constexpr int kFirstSampledBit = 4;

bool lowAt(uint8_t echo, size_t sample) { return !(echo >> (kFirstSampledBit + sample) & 1); }

std::string us(int value) { return std::to_string(value) + " µs"; }

std::string boundsText(const SampleBounds& bounds) {
  if (!bounds.afterUs) return "before " + us(*bounds.beforeUs);
  if (!bounds.beforeUs) return "past " + us(*bounds.afterUs);
  return std::to_string(*bounds.afterUs) + "–" + us(*bounds.beforeUs);
}

}  // namespace

PresenceWindow PresenceWindowOf(uint8_t echo) {
  PresenceWindow window;
  if (echo & 0x0F) return window;  // the reset pulse itself was not seen low
  size_t first = 0;
  while (first < kSampleUs.size() && !lowAt(echo, first)) ++first;
  if (first == kSampleUs.size()) {
    window.kind = PresenceWindow::Kind::NoPulse;
    return window;
  }
  size_t last = first;
  while (last + 1 < kSampleUs.size() && lowAt(echo, last + 1)) ++last;
  for (size_t later = last + 1; later < kSampleUs.size(); ++later)
    if (lowAt(echo, later)) return window;  // low again: not one pulse
  window.kind = PresenceWindow::Kind::Pulse;
  if (first > 0) window.start.afterUs = kSampleUs[first - 1];
  window.start.beforeUs = kSampleUs[first];
  window.end.afterUs = kSampleUs[last];
  if (last + 1 < kSampleUs.size()) window.end.beforeUs = kSampleUs[last + 1];
  return window;
}

bool IsPresencePulse(uint8_t echo) {
  const PresenceWindow window = PresenceWindowOf(echo);
  return window.kind == PresenceWindow::Kind::Pulse &&
         (window.start.afterUs || window.end.beforeUs);
}

std::string PresenceWindowText(uint8_t echo) {
  const PresenceWindow window = PresenceWindowOf(echo);
  switch (window.kind) {
    case PresenceWindow::Kind::NoPulse:
      return "no presence pulse at 52, 156, 260 or 365 µs after the reset";
    case PresenceWindow::Kind::Unclear:
      return "no single presence pulse at the sample points";
    case PresenceWindow::Kind::Pulse:
      break;
  }
  if (!window.start.afterUs && !window.end.beforeUs)
    return "the line stayed low past " + us(*window.end.afterUs) + " after the reset";
  return "presence pulse from " + boundsText(window.start) + " to " + boundsText(window.end) +
         " after the reset";
}

/*
 * Simulates one exchange by turning the bytes into UART bit cells, letting every device react to
 * each low run in turn, then reading the wired AND back at the middle of each data bit. UartDrive
 * holds the UART's levels and yields its low runs. DevicePulls collects the devices' pulls as they
 * are decided, and lineHigh combines both. Runs are walked in order, so a slot's sample sees only
 * the pulls added by earlier runs and its own. The clock moves only through idleUntil, which tells
 * every device the new time.
 */
#include "BusLine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

namespace {

struct Interval {
  double begin;
  double end;
};

// Even parity sets the bit when the data has an odd count of ones, so the frame's total is even:
// data 0x07 (three ones) gives 1 for Even and 0 for Odd; Space and None give 0.
bool parityBit(unsigned data, UartParity parity) {
  const bool oddOnes = std::popcount(data) % 2 != 0;
  switch (parity) {
    case UartParity::Even: return oddOnes;
    case UartParity::Odd: return !oddOnes;
    case UartParity::Mark: return true;
    case UartParity::Space:
    case UartParity::None: break;
  }
  return false;
}

// What the UART drives: one level per bit cell, frames back to back.
class UartDrive {
 public:
  // A data width outside 5..8 is clamped, and any stopBits of 2 or more counts as 2; at 8N1 a byte
  // is 10 cells.
  UartDrive(std::span<const uint8_t> bytes, const UartFrame& frame)
      : bitUs_(1e6 / frame.rate),
        dataBits_(std::clamp(frame.dataBits, 5, 8)),
        stopBits_(frame.stopBits >= 2 ? 2 : 1),
        cellsPerByte_(1 + dataBits_ + (frame.parity == UartParity::None ? 0 : 1) + stopBits_) {
    cells_.reserve(bytes.size() * cellsPerByte_);
    for (const uint8_t byte : bytes) {
      // Bits above the data width are dropped, so with 7 data bits 0xFF drives 0x7F.
      const unsigned data = byte & ((1u << dataBits_) - 1);
      cells_.push_back(false);
      for (int bit = 0; bit < dataBits_; ++bit) cells_.push_back((data >> bit) & 1);
      if (frame.parity != UartParity::None) cells_.push_back(parityBit(data, frame.parity));
      cells_.insert(cells_.end(), stopBits_, true);
    }
  }

  bool highAt(double us) const {
    const double cell = std::floor(us / bitUs_);
    // Before the first cell and after the last, the line is idle high, so a pull that outlasts the
    // call is cut here.
    if (cell < 0 || cell >= static_cast<double>(cells_.size())) return true;
    return cells_[static_cast<size_t>(cell)];
  }

  // Each maximal stretch of low cells is one run, so the start bit merges with the 0 bits after
  // it: 0xF0 at 8N1 gives one run of 5 cells (start plus bits 0-3). Stop bits keep runs of
  // different bytes apart.
  std::vector<Interval> lowRuns() const {
    std::vector<Interval> runs;
    for (size_t i = 0; i < cells_.size();) {
      if (cells_[i]) {
        ++i;
        continue;
      }
      const size_t first = i;
      while (i < cells_.size() && !cells_[i]) ++i;
      runs.push_back({first * bitUs_, i * bitUs_});
    }
    return runs;
  }

  // Skips the start bit: byte 1, bit 0 at 8N1 is cell 11, sampled at 11.5 cells.
  double dataBitMiddleUs(size_t byteIndex, int bit) const {
    return (static_cast<double>(byteIndex * cellsPerByte_) + 1 + bit + 0.5) * bitUs_;
  }

  int dataBits() const { return dataBits_; }

 private:
  double bitUs_;
  int dataBits_;
  int stopBits_;
  size_t cellsPerByte_;
  std::vector<bool> cells_;
};

// Devices' pulls, kept sorted by start.
class DevicePulls {
 public:
  void add(Interval pull) {
    // The longest pull bounds how long before a time any covering pull can have started, which
    // lets holdLowAt search from there instead of from the front.
    longestUs_ = std::max(longestUs_, pull.end - pull.begin);
    auto at = std::upper_bound(pulls_.begin(), pulls_.end(), pull.begin,
                               [](double t, const Interval& p) { return t < p.begin; });
    pulls_.insert(at, pull);
  }

  bool holdLowAt(double us) const {
    auto it = std::lower_bound(pulls_.begin(), pulls_.end(), us - longestUs_,
                               [](const Interval& p, double t) { return p.begin < t; });
    // Only pulls that started within the longest length before `us` can cover it; any of them not
    // yet ended holds the line low.
    for (; it != pulls_.end() && it->begin <= us; ++it)
      if (us < it->end) return true;
    return false;
  }

 private:
  std::vector<Interval> pulls_;
  double longestUs_ = 0;
};

}  // namespace

BusLine::BusLine(const std::vector<RomCode>& devices, BusProfile profile) : profile_(std::move(profile)) {
  // Devices attach in the given order; a repeated code gives a second device.
  for (const RomCode& code : devices) attach(code);
}

void BusLine::attach(const RomCode& code) {
  // Each device gets the profile's settings for its own code and the current strong pull-up state.
  devices_.emplace_back(code, profile_.of(code));
  devices_.back().setStrongPullup(strongPullup_);
}

void BusLine::setProfile(BusProfile profile) {
  profile_ = std::move(profile);
  for (RomDevice& device : devices_) device.changeProfile(profile_.of(device.code()));
}

void BusLine::setStrongPullup(bool on) {
  strongPullup_ = on;
  for (RomDevice& device : devices_) device.setStrongPullup(on);
}

void BusLine::idleFor(double us) { idleUntil(nowUs_ + us); }

void BusLine::idleUntil(double us) {
  // Times at or before now are ignored, so the clock never moves back.
  if (us <= nowUs_) return;
  nowUs_ = us;
  for (RomDevice& device : devices_) device.timePasses(nowUs_);
}

bool BusLine::detach(const RomCode& code) {
  // Searching from the back removes the device last attached with this code;
  // std::next(last).base() is the forward iterator to that same element.
  const auto last = std::find_if(devices_.rbegin(), devices_.rend(),
                                 [&](const RomDevice& device) { return device.code() == code; });
  if (last == devices_.rend()) return false;
  devices_.erase(std::next(last).base());
  return true;
}

uint8_t BusLine::exchange(uint8_t byte, const UartFrame& frame) {
  const std::vector<uint8_t> echo = exchange(std::span<const uint8_t>(&byte, 1), frame);
  // With no echo (a rate of 0 or less) the byte sent comes back.
  return echo.empty() ? byte : echo.front();
}

std::vector<uint8_t> BusLine::exchange(std::span<const uint8_t> bytes, const UartFrame& frame) {
  if (frame.rate <= 0 || bytes.empty()) return {};
  const UartDrive drive(bytes, frame);
  DevicePulls pulls;
  auto lineHigh = [&](double us) { return drive.highAt(us) && !pulls.holdLowAt(us); };

  for (const Interval& run : drive.lowRuns()) {
    // Every device hears each falling edge at the same clock value, since the clock does not
    // advance within an exchange.
    for (RomDevice& device : devices_) device.lineFalls(nowUs_);
    // At 9600 bit/s a cell is 104.17 us, so 0xF0's 5-cell run (520.8 us) is a reset, while at
    // 115200 bit/s it is a 43.4 us slot.
    if (run.end - run.begin >= kResetMinUs) {
      for (RomDevice& device : devices_) {
        device.reset();
        // Presence is timed from the UART's release: with the defaults, a reset ending at 520.8 us
        // gives a pull from 550.8 to 670.8 us.
        const double presence = run.end + device.timing().presenceWaitUs;
        pulls.add({presence, presence + device.timing().presenceLengthUs});
      }
      // A reset run is no slot, so no device samples it.
      continue;
    }
    for (const RomDevice& device : devices_)
      if (device.drivesZero()) pulls.add({run.begin, run.begin + device.timing().zeroHoldUs});
    // The UART's own run counts too: a run shorter than 30 us reads high unless a device holds the
    // line low.
    const bool sampled = lineHigh(run.begin + kSampleDelayUs);
    for (RomDevice& device : devices_) device.endSlot(sampled);
  }

  std::vector<uint8_t> echo;
  echo.reserve(bytes.size());
  // The data bits are read only after every pull is known; for the 9600 bit/s reset above, bit 4's
  // middle (572.9 us) falls in the presence pulse and bit 5's (677.1 us) after it, so the echo is
  // 0xE0.
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned value = 0;
    for (int bit = 0; bit < drive.dataBits(); ++bit)
      if (lineHigh(drive.dataBitMiddleUs(i, bit))) value |= 1u << bit;
    echo.push_back(static_cast<uint8_t>(value));
  }
  return echo;
}

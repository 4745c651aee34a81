#pragma once
// A 1-Wire device: answers resets and the ROM commands (read 0x33, search 0xF0, match
// 0x55, skip 0xCC, and for a thermometer in alarm alarm search 0xEC), one time slot at a
// time. A thermometer family or one of the modelled switch, memory, counter and
// battery-monitor families selected by match or skip ROM then takes its function
// commands; any other device is ROM-only.

#include <memory>
#include <optional>

#include "DeviceProfile.h"
#include "RomCode.h"
#include "Thermometer.h"
#include "families/FunctionDevice.h"

class RomDevice {
 public:
  explicit RomDevice(const RomCode& code, const DeviceProfile& profile = {});

  const RomCode& code() const { return code_; }
  const DeviceTiming& timing() const { return timing_; }
  // Keeps the device's state; see Thermometer::changeSettings.
  void changeProfile(const DeviceProfile& profile);

  // The line falls at `atUs` (us on the line's clock) for a slot or a reset; comes first.
  void lineFalls(double atUs);
  // The line's clock has moved on to `nowUs` with the line idle.
  void timePasses(double nowUs);
  void setStrongPullup(bool on) {
    if (thermometer_) thermometer_->setStrongPullup(on);
  }
  // A reset pulse: the device waits for a ROM command.
  void reset();
  // True if the device holds the line low in the slot that is starting (it sends a 0).
  bool drivesZero() const;
  // The line level the device sampled in this slot; moves on to the next slot.
  void endSlot(bool lineHigh);

  // Still addressed after the last ROM command (read, skip, completed search or match).
  bool selected() const { return selected_; }
  // Waiting for slots (false between a finished command and the next reset).
  bool listening() const;

  // Set for the thermometer families only.
  const std::optional<Thermometer>& thermometer() const { return thermometer_; }
  // Set for the other modelled families.
  const FunctionDevice* functions() const { return functions_.get(); }

 private:
  enum class Phase { Ignoring, Command, ReadRom, SearchBit, SearchComplement, SearchChoice, MatchRom, Function };

  bool romBit(int index) const;
  void beginCommand(uint8_t command);
  void finish(bool selected);
  void takeFunctions();

  RomCode code_;
  DeviceTiming timing_;
  std::optional<Thermometer> thermometer_;
  std::unique_ptr<FunctionDevice> functions_;
  Phase phase_ = Phase::Ignoring;  // a powered-up device waits for a reset
  int bitIndex_ = 0;
  uint8_t command_ = 0;
  bool selected_ = false;
  double lastFallUs_ = 0;
};

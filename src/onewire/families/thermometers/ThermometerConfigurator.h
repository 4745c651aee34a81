#pragma once
// Reads and sets a thermometer's resolution and alarm limits.
//
// Setting them is Write Scratchpad (0x4E: TH, TL and, except for family 10, the
// configuration byte), then Read Scratchpad to compare: a sound CRC-8 and the settings
// written (the bits the family defines; a DS1825's address pins are not). Only when they
// agree does Copy Scratchpad (0x48) store them in the EEPROM, followed by the EEPROM's
// write time with the line idle, and Recall E2 (0xB8) with a read checks what it kept.
// A read-back that differs is DidNotTake: nothing is copied, and Recall E2 leaves the
// device as it was.

#include "AddressedDevice.h"
#include "ThermometerConfig.h"

struct ThermometerConfigResult {
  DeviceOutcome outcome = DeviceOutcome::Done;
  // What the scratchpad holds after the operation (Done, and DidNotTake: the EEPROM's
  // values, recalled); unset otherwise.
  ThermometerConfig config;
};

class ThermometerConfigurator {
 public:
  ThermometerConfigurator(BusMaster& master, AddressedDevice::IdleWait idleWait,
                          AddressedDevice::StopRequest stopRequested = {});

  ThermometerConfigResult read(const RomCode& code);
  // Refused, before anything is sent, for values ThermometerConfigProblem names.
  ThermometerConfigResult apply(const RomCode& code, const ThermometerConfig& config);
  // Recall E2: the scratchpad takes the EEPROM's values again; then read.
  ThermometerConfigResult recall(const RomCode& code);

 private:
  template <typename Steps>
  ThermometerConfigResult run(const RomCode& code, Steps steps);

  BusMaster& master_;
  AddressedDevice::IdleWait idleWait_;
  AddressedDevice::StopRequest stopRequested_;
};

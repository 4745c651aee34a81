#include "ThermometerConfigurator.h"

#include "ThermometerDevice.h"

namespace {

// The settings the scratchpad holds; nullopt when it fails its CRC twice.
std::optional<ThermometerConfig> scratchpadConfig(ThermometerDevice& thermometer, uint8_t family) {
  try {
    return ConfigFromScratchpad(family, thermometer.readScratchpad());
  } catch (const DeviceStepFailed& failed) {
    if (failed.outcome != DeviceOutcome::CrcWrong) throw;
    return std::nullopt;
  }
}

bool holds(ThermometerDevice& thermometer, uint8_t family, const ThermometerConfig& config) {
  return scratchpadConfig(thermometer, family) == config;
}

}  // namespace


ThermometerConfigurator::ThermometerConfigurator(BusMaster& master,
                                                 AddressedDevice::IdleWait idleWait,
                                                 AddressedDevice::StopRequest stopRequested)
    : master_(master), idleWait_(std::move(idleWait)), stopRequested_(std::move(stopRequested)) {}

template <typename Steps>
ThermometerConfigResult ThermometerConfigurator::run(const RomCode& code, Steps steps) {
  AddressedDevice device(master_, code, idleWait_, stopRequested_);
  ThermometerDevice thermometer(device);
  try {
    return steps(thermometer);
  } catch (const DeviceStepFailed& failed) {
    return {failed.outcome};
  }
}

ThermometerConfigResult ThermometerConfigurator::read(const RomCode& code) {
  return run(code, [&](ThermometerDevice& thermometer) {
    return ThermometerConfigResult{DeviceOutcome::Done,
                               ConfigFromScratchpad(code[0], thermometer.readScratchpad())};
  });
}

ThermometerConfigResult ThermometerConfigurator::apply(const RomCode& code,
                                                   const ThermometerConfig& config) {
  if (!ThermometerConfigProblem(code[0], config).empty()) return {DeviceOutcome::Refused};
  return run(code, [&](ThermometerDevice& thermometer) {
    thermometer.writeScratchpad(WriteScratchpadBytes(code[0], config));
    // Only the bits the family defines are compared: a DS1825 reads its address pins in
    // the configuration byte's low bits. A wrong CRC is a read-back that differs too.
    if (!holds(thermometer, code[0], config)) {
      // The scratchpad may hold part of the write: the EEPROM's values put it back.
      thermometer.recallEeprom();
      return ThermometerConfigResult{DeviceOutcome::DidNotTake,
                                     scratchpadConfig(thermometer, code[0]).value_or(ThermometerConfig{})};
    }
    thermometer.copyScratchpad();
    // A copy can be lost without a word, on parasite power with a weak pull-up: what the
    // EEPROM recalls is what it kept.
    thermometer.recallEeprom();
    const std::optional<ThermometerConfig> stored = scratchpadConfig(thermometer, code[0]);
    return ThermometerConfigResult{stored == config ? DeviceOutcome::Done : DeviceOutcome::DidNotTake,
                                   stored.value_or(ThermometerConfig{})};
  });
}

ThermometerConfigResult ThermometerConfigurator::recall(const RomCode& code) {
  return run(code, [&](ThermometerDevice& thermometer) {
    thermometer.recallEeprom();
    return ThermometerConfigResult{DeviceOutcome::Done,
                               ConfigFromScratchpad(code[0], thermometer.readScratchpad())};
  });
}

#include "ThermometerConfigurator.h"

#include "ThermometerDevice.h"

namespace {

constexpr int kHighByte = 2;

// The bytes Write Scratchpad sent, as the scratchpad holds them from TH on.
bool holdsWritten(const Scratchpad& scratchpad, const std::vector<uint8_t>& written) {
  return std::equal(written.begin(), written.end(), scratchpad.begin() + kHighByte);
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
    const std::vector<uint8_t> bytes = WriteScratchpadBytes(code[0], config);
    thermometer.writeScratchpad(bytes);
    // A wrong CRC here is a read-back that differs too: nothing is copied either way.
    Scratchpad readBack;
    try {
      readBack = thermometer.readScratchpad();
    } catch (const DeviceStepFailed& failed) {
      if (failed.outcome != DeviceOutcome::CrcWrong) throw;
      return ThermometerConfigResult{DeviceOutcome::DidNotTake};
    }
    const ThermometerConfig taken = ConfigFromScratchpad(code[0], readBack);
    if (!holdsWritten(readBack, bytes)) return ThermometerConfigResult{DeviceOutcome::DidNotTake, taken};
    thermometer.copyScratchpad();
    // A copy can be lost without a word, on parasite power with a weak pull-up: what the
    // EEPROM recalls is what it kept.
    thermometer.recallEeprom();
    const Scratchpad kept = thermometer.readScratchpad();
    const ThermometerConfig stored = ConfigFromScratchpad(code[0], kept);
    if (!holdsWritten(kept, bytes)) return ThermometerConfigResult{DeviceOutcome::DidNotTake, stored};
    return ThermometerConfigResult{DeviceOutcome::Done, stored};
  });
}

ThermometerConfigResult ThermometerConfigurator::recall(const RomCode& code) {
  return run(code, [&](ThermometerDevice& thermometer) {
    thermometer.recallEeprom();
    return ThermometerConfigResult{DeviceOutcome::Done,
                               ConfigFromScratchpad(code[0], thermometer.readScratchpad())};
  });
}

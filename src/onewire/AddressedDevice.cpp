#include "AddressedDevice.h"

#include <thread>

#include "OneWireCodec.h"
#include "VerificationPass.h"

namespace {

constexpr uint8_t kMatchRom = 0x55;

}  // namespace

std::string DeviceOutcomeText(DeviceOutcome outcome) {
  switch (outcome) {
    case DeviceOutcome::Done: return "done";
    case DeviceOutcome::NotOnBus: return "the device is not on the bus";
    case DeviceOutcome::CrcWrong: return "what the device sent has a wrong CRC";
    case DeviceOutcome::DidNotTake: return "the device did not take the write";
    case DeviceOutcome::Refused: return "the device cannot take these values";
    case DeviceOutcome::LineHeldLow: return "The line is held low: a short circuit or no pull-up.";
    case DeviceOutcome::NoEcho: return "No echo: check the adapter and the port.";
    case DeviceOutcome::Stopped: break;
  }
  return "stopped";
}

std::string MatchRomSlots(const RomCode& code) {
  std::string slots = SlotBytes(kMatchRom);
  for (const uint8_t byte : code) slots += SlotBytes(byte);
  return slots;
}

std::string BytesFromReadSlots(const std::string& echoes) {
  std::string bytes(echoes.size() / 8, '\0');
  for (size_t slot = 0; slot < bytes.size() * 8; ++slot)
    if (static_cast<unsigned char>(echoes[slot]) & kSampledBitMask)
      bytes[slot / 8] = static_cast<char>(bytes[slot / 8] | (1u << (slot % 8)));
  return bytes;
}

AddressedDevice::AddressedDevice(BusMaster& master, const RomCode& code, IdleWait idleWait,
                                 StopRequest stopRequested)
    : master_(master),
      code_(code),
      idleWait_(std::move(idleWait)),
      stopRequested_(std::move(stopRequested)) {}

std::string AddressedDevice::send(uint8_t command, const std::string& slots) {
  resetBus();
  const std::string sent = MatchRomSlots(code_) + SlotBytes(command);
  exchange(sent + slots);
  return master_.lastEchoes().substr(sent.size());
}

std::string AddressedDevice::carryOn(const std::string& slots) {
  exchange(slots);
  return master_.lastEchoes();
}

void AddressedDevice::confirmOnBus() {
  resetBus();
  exchange(VerificationPassSlots(code_));
  if (!VerificationPassConfirms(master_.lastEchoes(), code_)) throw DeviceStepFailed{DeviceOutcome::NotOnBus};
}

void AddressedDevice::resetBus() {
  checkStop();
  switch (master_.reset()) {
    case ResetOutcome::Presence: return;
    case ResetOutcome::NoPresence: throw DeviceStepFailed{DeviceOutcome::NotOnBus};
    case ResetOutcome::LineHeldLow: throw DeviceStepFailed{DeviceOutcome::LineHeldLow};
    case ResetOutcome::NoEcho: throw DeviceStepFailed{DeviceOutcome::NoEcho};
  }
}

void AddressedDevice::exchange(const std::string& slots) {
  checkStop();
  try {
    master_.exchangeSlots(slots);
  } catch (const NoEchoError&) {
    throw DeviceStepFailed{DeviceOutcome::NoEcho};
  }
}

void AddressedDevice::idle(std::chrono::microseconds time) {
  if (idleWait_(time)) return;
  if (!stopsHeld_) throw DeviceStepFailed{DeviceOutcome::Stopped};
  // Cut short by the stop request: the whole time again, which is at least what was left.
  std::this_thread::sleep_for(time);
}

void AddressedDevice::checkStop() const {
  if (!stopsHeld_ && stopRequested_ && stopRequested_()) throw DeviceStepFailed{DeviceOutcome::Stopped};
}

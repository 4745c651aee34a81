/*
 * Frames one device's commands with Match ROM and its code on top of BusSteps, and turns read-slot
 * echoes back into bytes.
 */
#include "AddressedDevice.h"

#include "OneWireCodec.h"
#include "VerificationPass.h"

namespace {

constexpr uint8_t kMatchRom = 0x55;

}  // namespace

std::string MatchRomSlots(const RomCode& code) {
  std::string slots = SlotBytes(kMatchRom);
  for (const uint8_t byte : code) slots += SlotBytes(byte);
  return slots;
}

std::string BytesFromReadSlots(const std::string& echoes) {
  // Only whole bytes are kept: 17 echoes give 2 bytes and the last echo is dropped. A sampled echo
  // sets bit slot % 8 of its byte.
  std::string bytes(echoes.size() / 8, '\0');
  for (size_t slot = 0; slot < bytes.size() * 8; ++slot)
    if (static_cast<unsigned char>(echoes[slot]) & kSampledBitMask)
      bytes[slot / 8] = static_cast<char>(bytes[slot / 8] | (1u << (slot % 8)));
  return bytes;
}

AddressedDevice::AddressedDevice(BusMaster& master, const RomCode& code, IdleWait idleWait,
                                 StopRequest stopRequested)
    : BusSteps(master, std::move(idleWait), std::move(stopRequested)), code_(code) {}

std::string AddressedDevice::send(uint8_t command, const std::string& slots) {
  const std::string sent = MatchRomSlots(code_) + SlotBytes(command);
  // Cuts off one echo per slot byte of Match ROM and the command, leaving only the echoes of
  // `slots`.
  return resetAndExchange(sent + slots).substr(sent.size());
}

void AddressedDevice::sendPowered(uint8_t command, std::chrono::microseconds time) {
  // Here the reset is a round trip of its own, made before exchangePowered arms the pull-up.
  reset();
  exchangePowered(MatchRomSlots(code_) + SlotBytes(command), time);
}

void AddressedDevice::confirmOnBus() {
  reset();
  if (!VerificationPassConfirms(exchange(VerificationPassSlots(code_)), code_))
    throw DeviceStepFailed{DeviceOutcome::NotOnBus};
}

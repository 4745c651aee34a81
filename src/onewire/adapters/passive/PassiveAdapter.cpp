#include "PassiveAdapter.h"

#include "OneWireCodec.h"

namespace {

constexpr char kResetPulse = '\xF0';
constexpr char kLineHeldLowEcho = '\x00';
// The reset pulse holds the line low through the first data bits: no echo of it is FF.
constexpr char kNotAResetEcho = '\xFF';

}  // namespace

PassiveAdapter::PassiveAdapter(ByteExchange& exchange) : exchange_(exchange) {}

std::string PassiveAdapter::roundTrip(const std::string& bytes, LineSpeed speed) {
  countRoundTrip();
  return exchange_.exchange(bytes, speed, ExchangeDeadline(bytes.size(), speed));
}

ResetOutcome PassiveAdapter::reset() {
  const std::string echo = roundTrip(std::string(1, kResetPulse), LineSpeed::Reset);
  if (echo.size() != 1 || echo[0] == kNotAResetEcho) return ResetOutcome::NoEcho;
  if (echo[0] == kResetPulse) return ResetOutcome::NoPresence;
  if (echo[0] == kLineHeldLowEcho) return ResetOutcome::LineHeldLow;
  return ResetOutcome::Presence;
}

SlotBits PassiveAdapter::exchangeSlots(const std::string& slotBytes) {
  lastEchoes_.clear();
  if (slotBytes.empty()) return {};
  lastEchoes_ = roundTrip(slotBytes, LineSpeed::Slots);
  const std::string& echoes = lastEchoes_;
  if (echoes.size() != slotBytes.size()) throw NoEchoError(slotBytes.size(), echoes.size());
  SlotBits bits;
  bits.reserve(slotBytes.size());
  for (size_t i = 0; i < slotBytes.size(); ++i)
    bits.push_back(static_cast<unsigned char>(echoes[i]) & kSampledBitMask);
  return bits;
}

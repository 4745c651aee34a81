#include "Ds2480bChip.h"

#include <algorithm>

namespace {

constexpr uint8_t kDataMode = 0xE1;
constexpr uint8_t kCommandMode = 0xE3;
constexpr uint8_t kEndPulse = 0xF1;
constexpr int kPullupDuration = 3;
constexpr int kPullupUntilEnded = 7;
// The pull-up duration codes 0-6 in microseconds.
constexpr double kPullupUs[] = {16400, 65500, 131000, 262000, 524000, 1048000, 1048000};

const UartFrame kSlotFrame{115200};
const UartFrame kResetFrame{9600};

}  // namespace

Ds2480bChip::Ds2480bChip(BusLine& bus) : bus_(bus) { powerOn(); }

void Ds2480bChip::powerOn() {
  awaitingTiming_ = true;
  dataMode_ = escapePending_ = accelerator_ = false;
  parameters_ = {};
  parameters_[kPullupDuration] = 4;  // 524 ms
  pulseReply_.reset();
  pullupSinceUs_.reset();
  bus_.setStrongPullup(false);
}

void Ds2480bChip::timePasses(double nowUs) {
  if (!pullupSinceUs_ || parameters_[kPullupDuration] == kPullupUntilEnded) {
    bus_.idleUntil(nowUs);
    return;
  }
  const double end = *pullupSinceUs_ + kPullupUs[parameters_[kPullupDuration]];
  bus_.idleUntil(std::min(nowUs, end));
  if (nowUs >= end) endPullup();
  bus_.idleUntil(nowUs);
}

std::vector<uint8_t> Ds2480bChip::receive(uint8_t byte) {
  std::vector<uint8_t> reply;
  if (awaitingTiming_) {
    awaitingTiming_ = false;
    return reply;
  }
  if (dataMode_) {
    data(byte, reply);
    return reply;
  }
  if (pullupSinceUs_) {
    // Any byte ends the pulse; 0xF1 does nothing else.
    const std::optional<uint8_t> pulse = pulseReply_;
    endPullup();
    if (pulse) reply.push_back(*pulse);
    else if (byte == kEndPulse) reply.push_back(kEndPulse & 0xFC);
    if (byte == kEndPulse) return reply;
  }
  command(byte, reply);
  return reply;
}

void Ds2480bChip::data(uint8_t byte, std::vector<uint8_t>& reply) {
  if (escapePending_) {
    escapePending_ = false;
    if (byte != kCommandMode) {
      dataMode_ = false;
      command(byte, reply);
      return;
    }
  } else if (byte == kCommandMode) {
    escapePending_ = true;
    return;
  }
  if (accelerator_) {
    reply.push_back(searchBits(byte));
    return;
  }
  uint8_t read = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (slot((byte >> bit) & 1)) read |= static_cast<uint8_t>(1u << bit);
  reply.push_back(read);
}

void Ds2480bChip::command(uint8_t byte, std::vector<uint8_t>& reply) {
  if (byte == kDataMode) {
    dataMode_ = true;
    return;
  }
  if (!(byte & 0x01)) return;  // not a command
  if (!(byte & 0x80)) {
    const int parameter = (byte >> 4) & 7;
    if (parameter == 0) {
      reply.push_back(static_cast<uint8_t>(parameters_[(byte >> 1) & 7] << 1));
      return;
    }
    parameters_[parameter] = (byte >> 1) & 7;
    reply.push_back(byte & 0xFE);
    return;
  }
  switch ((byte >> 5) & 3) {
    case 0: {
      const bool read = slot(byte & 0x10);
      reply.push_back(static_cast<uint8_t>((byte & 0xFC) | (read ? 0x03 : 0x00)));
      if (byte & 0x02) startPullup();
      return;
    }
    case 1: accelerator_ = byte & 0x10; return;
    case 2: reply.push_back(reset()); return;
    default:
      // Speed bits 11: a pulse, answered when it ends; others end one (handled above).
      if (((byte >> 2) & 3) == 3 && (byte & 0x10)) {
        startPullup();
        pulseReply_ = byte & 0xFC;
      }
      return;
  }
}

// A slot as the passive adapter's UART would put it: the devices see the same line.
bool Ds2480bChip::slot(bool bit) {
  const uint8_t slotByte = bit ? 0xFE : 0x00;
  return bus_.exchange(slotByte, kSlotFrame) & 0x02;
}

uint8_t Ds2480bChip::reset() {
  const uint8_t echo = bus_.exchange(0xF0, kResetFrame);
  if (echo == 0x00) return 0xCC;
  return echo == 0xF0 ? 0xCF : 0xCD;
}

// Four ROM bits a byte: the direction asked in each odd bit; the reply tells in the even
// bit whether the devices disagreed (or none answered) and in the odd one the bit taken.
uint8_t Ds2480bChip::searchBits(uint8_t request) {
  uint8_t reply = 0;
  for (int i = 0; i < 4; ++i) {
    const bool asked = (request >> (2 * i + 1)) & 1;
    const bool bit = slot(true);
    const bool complement = slot(true);
    const bool disagreed = bit == complement;
    const bool taken = disagreed ? (bit || asked) : bit;
    slot(taken);
    if (disagreed) reply |= static_cast<uint8_t>(1u << (2 * i));
    if (taken) reply |= static_cast<uint8_t>(1u << (2 * i + 1));
  }
  return reply;
}

void Ds2480bChip::startPullup() {
  pullupSinceUs_ = bus_.nowUs();
  bus_.setStrongPullup(true);
}

void Ds2480bChip::endPullup() {
  pullupSinceUs_.reset();
  pulseReply_.reset();
  bus_.setStrongPullup(false);
}

#include "Ds2450Model.h"

#include <algorithm>
#include <cmath>

#include "OneWireCrc.h"

namespace {

constexpr uint8_t kReadMemory = 0xAA;
constexpr uint8_t kWriteMemory = 0x55;
constexpr uint8_t kConvert = 0x3C;
constexpr uint16_t kControlPage = 0x08;
constexpr uint16_t kVccControl = 0x1C;
// The datasheet's conversion time: at most 80 us a bit, and 160 us each time.
constexpr double kUsPerBit = 80;
constexpr double kOffsetUs = 160;

void appendInvertedCrc16(ByteString& answer, const ByteString& covered, uint16_t seed = 0) {
  const auto crc = static_cast<uint16_t>(~oneWireCrc16(covered.data(), covered.size(), seed));
  answer.push_back(static_cast<uint8_t>(crc & 0xFF));
  answer.push_back(static_cast<uint8_t>(crc >> 8));
}

// The bits a control or alarm byte keeps; the others read 0 whatever is written.
uint8_t writableBits(uint16_t address) {
  if (address >= 0x10) return 0xFF;    // alarm thresholds, and the VCC control byte
  return (address & 1) ? 0xBD : 0xCF;  // IR, AEL, AEH, AFL, AFH, POR; RC3-0, OC, OE
}

}  // namespace

Ds2450Model::Ds2450Model(const FamilySettings& settings) : settings_(settings) {
  // Power-on: 8 bits on the 2.56 V range, both alarms enabled, POR set; thresholds 00, FF.
  for (int channel = 0; channel < 4; ++channel) {
    memory_[kControlPage + 2 * channel] = 0x08;
    memory_[kControlPage + 2 * channel + 1] = 0x8C;
    memory_[0x10 + 2 * channel + 1] = 0xFF;
  }
}

void Ds2450Model::command(uint8_t code) {
  command_ = code;
  arguments_.clear();
  converting_ = false;
  if (code == kReadMemory || code == kWriteMemory || code == kConvert) receive();
  else stop();
}

void Ds2450Model::received(uint8_t byte) {
  arguments_.push_back(byte);
  if (command_ == kConvert) {
    if (arguments_.size() < 2) return;
    ByteString crc;
    appendInvertedCrc16(crc, {kConvert, arguments_[0], arguments_[1]});
    converting_ = true;
    return send(crc);
  }
  if (arguments_.size() == 2) {
    address_ = static_cast<uint16_t>(arguments_[0] | arguments_[1] << 8);
    if (command_ == kReadMemory) {
      firstPage_ = true;
      if (address_ >= memory_.size()) return sendForever(0xFF);
      return sendPage();
    }
    return;
  }
  if (command_ == kWriteMemory && arguments_.size() > 2) writeByte(byte);
}

// From the address to its page's end, then the CRC16: of command, address and data the
// first time, of the page's data after that.
void Ds2450Model::sendPage() {
  const size_t count = 8 - address_ % 8;
  const uint8_t header[] = {kReadMemory, arguments_[0], arguments_[1]};
  uint16_t crc = firstPage_ ? oneWireCrc16(header, sizeof header) : 0;
  crc = static_cast<uint16_t>(~oneWireCrc16(&memory_[address_], count, crc));
  ByteString answer(count + 2);
  std::copy_n(&memory_[address_], count, answer.begin());
  answer[count] = static_cast<uint8_t>(crc & 0xFF);
  answer[count + 1] = static_cast<uint8_t>(crc >> 8);
  address_ = static_cast<uint16_t>(address_ + count);
  firstPage_ = false;
  send(answer);
}

// The CRC16 covers command, address and byte the first time; for each byte after, the
// address is loaded into the generator and the byte shifted in. Then the byte as stored.
void Ds2450Model::writeByte(uint8_t byte) {
  const bool first = arguments_.size() == 3;
  if (!first) ++address_;
  if (address_ < kControlPage || address_ >= memory_.size() || (address_ >= 0x18 && address_ != kVccControl))
    return sendForever(0xFF);
  if (!settings_.dropWrites) memory_[address_] = static_cast<uint8_t>(byte & writableBits(address_));
  ByteString answer;
  if (first) appendInvertedCrc16(answer, {kWriteMemory, arguments_[0], arguments_[1], byte});
  else appendInvertedCrc16(answer, {byte}, address_);
  answer.push_back(memory_[address_]);
  send(answer);  // then the next byte may follow
}

void Ds2450Model::sent() {
  if (command_ == kReadMemory && address_ < memory_.size()) return sendPage();
  if (command_ == kWriteMemory) return receive();
  if (command_ == kConvert && converting_) startConversion();
}

uint16_t Ds2450Model::resultOf(int channel) const {
  const uint8_t control = memory_[kControlPage + 2 * channel];
  const int bits = (control & 0x0F) == 0 ? 16 : control & 0x0F;
  const double range = (memory_[kControlPage + 2 * channel + 1] & 0x01) ? 5.12 : 2.56;
  const double volts = std::clamp(settings_.ad[static_cast<size_t>(channel)], 0.0, range);
  const long full = (1L << bits) - 1;
  const long counts = std::min(full, std::lround(volts / range * static_cast<double>(1L << bits)));
  return static_cast<uint16_t>(counts << (16 - bits));  // left-justified
}

void Ds2450Model::startConversion() {
  converting_ = false;
  selected_ = arguments_[0] & 0x0F;
  const uint8_t preset = arguments_[1];
  double us = kOffsetUs;
  for (int channel = 0; channel < 4; ++channel) {
    if (!(selected_ & (1 << channel))) continue;
    const uint8_t control = memory_[kControlPage + 2 * channel];
    us += kUsPerBit * ((control & 0x0F) == 0 ? 16 : control & 0x0F);
    const int mode = (preset >> (2 * channel)) & 0x03;
    if (mode == 1 || mode == 2) {
      memory_[2 * channel] = memory_[2 * channel + 1] = mode == 2 ? 0xFF : 0x00;
    }
  }
  conversionDoneUs_ = nowUs() + us;
  busyUntil(conversionDoneUs_);
}

void Ds2450Model::completeWork(double nowUs) {
  if (conversionDoneUs_ < 0 || nowUs < conversionDoneUs_) return;
  conversionDoneUs_ = -1;
  for (int channel = 0; channel < 4; ++channel) {
    if (!(selected_ & (1 << channel))) continue;
    const uint16_t result = resultOf(channel);
    memory_[2 * channel] = static_cast<uint8_t>(result & 0xFF);
    memory_[2 * channel + 1] = static_cast<uint8_t>(result >> 8);
  }
}

#include "Ds2406Model.h"

#include "OneWireCrc.h"

namespace {
constexpr uint8_t kChannelAccess = 0xF5;
constexpr uint8_t kBothChannels = 0x40;  // info bit 6
}

Ds2406Model::Ds2406Model(const FamilySettings& settings) : settings_(settings) {}

void Ds2406Model::changeSettings(const FamilySettings& settings) {
  const uint8_t before = pins();
  settings_ = settings;
  activity_ |= before ^ pins();
}

uint8_t Ds2406Model::pins() const { return settings_.inputs & flipFlops_ & channelMask(); }

uint8_t Ds2406Model::channelMask() const { return settings_.oneChannel ? 0x01 : 0x03; }

void Ds2406Model::setFlipFlops(uint8_t flipFlops) {
  const uint8_t before = pins();
  flipFlops_ = static_cast<uint8_t>((flipFlops & channelMask()) | (0x03 & ~channelMask()));
  activity_ |= before ^ pins();
}

uint8_t Ds2406Model::info() const {
  const uint8_t channels = settings_.oneChannel ? 0 : kBothChannels;
  return static_cast<uint8_t>(channels | activity_ << 4 | pins() << 2 | flipFlops_);
}

void Ds2406Model::command(uint8_t code) {
  control_.clear();
  phase_ = Phase::Control;
  if (code == kChannelAccess) receive();
  else stop();
}

void Ds2406Model::received(uint8_t byte) {
  if (phase_ == Phase::Control) {
    control_.push_back(byte);
    if (control_.size() == 2) beginAccess();
    return;
  }
  // Writing: each bit sets its channel's flip-flop, A and B in turn when both are selected.
  const uint8_t channels = (control_[0] >> 2) & 0x03;
  uint8_t flipFlops = flipFlops_;
  for (int bit = 0; bit < 8; ++bit) {
    const int channel = channels == 0x03 ? bit % 2 : (channels == 0x02 ? 1 : 0);
    if ((byte >> bit) & 1) flipFlops |= static_cast<uint8_t>(1u << channel);
    else flipFlops &= static_cast<uint8_t>(~(1u << channel));
  }
  if (!settings_.dropWrites) setFlipFlops(flipFlops);
  dataByteDone(byte);
}

void Ds2406Model::beginAccess() {
  const uint8_t control = control_[0];
  if (control & 0x80) activity_ = 0;  // ALR
  reading_ = (control & 0x40) != 0;   // IM
  static constexpr int kCrcEvery[] = {0, 1, 8, 32};
  bytesPerCrc_ = kCrcEvery[control & 0x03];
  bytesSinceCrc_ = 0;
  const uint8_t channelInfo = info();
  crcBytes_ = {kChannelAccess, control_[0], control_[1], channelInfo};
  phase_ = Phase::Info;
  send({channelInfo});
}

uint8_t Ds2406Model::sampledByte() const {
  const uint8_t channels = (control_[0] >> 2) & 0x03;
  uint8_t byte = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int channel = channels == 0x03 ? bit % 2 : (channels == 0x02 ? 1 : 0);
    if ((pins() >> channel) & 1) byte |= static_cast<uint8_t>(1u << bit);
  }
  return byte;
}

void Ds2406Model::startData() {
  phase_ = Phase::Data;
  if (!reading_) {
    receive();
    return;
  }
  lastRead_ = sampledByte();
  send({lastRead_});
}

void Ds2406Model::dataByteDone(uint8_t byte) {
  crcBytes_.push_back(byte);
  if (bytesPerCrc_ == 0 || ++bytesSinceCrc_ < bytesPerCrc_) {
    startData();
    return;
  }
  // The first CRC16 covers command, control and info bytes; later ones their data only.
  const auto crc = static_cast<uint16_t>(~oneWireCrc16(crcBytes_.data(), crcBytes_.size()));
  crcBytes_.clear();
  bytesSinceCrc_ = 0;
  phase_ = Phase::Crc;
  send({static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)});
}

void Ds2406Model::sent() {
  switch (phase_) {
    case Phase::Info:
    case Phase::Crc: startData(); return;
    case Phase::Data: dataByteDone(lastRead_); return;
    case Phase::Control: return;
  }
}

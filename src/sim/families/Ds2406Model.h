#pragma once
// A simulated DS2406 (family 12), with both channels or, as in its TO-92 package, with
// channel A only: Channel Access (0xF5) with its two channel-control bytes, the channel
// info byte, reads or writes of the selected channels (no toggling) and a CRC16 after
// every 1, 8 or 32 bytes as CRC1:CRC0 ask.

#include "FunctionDevice.h"

class Ds2406Model : public FunctionDevice {
 public:
  explicit Ds2406Model(const FamilySettings& settings);
  void changeSettings(const FamilySettings& settings) override;

  uint8_t flipFlops() const { return flipFlops_; }

 protected:
  void command(uint8_t code) override;
  void received(uint8_t byte) override;
  void sent() override;

 private:
  uint8_t pins() const;
  uint8_t channelMask() const;
  uint8_t info() const;
  void setFlipFlops(uint8_t flipFlops);
  void beginAccess();
  void startData();
  void dataByteDone(uint8_t byte);
  uint8_t sampledByte() const;

  enum class Phase { Control, Info, Data, Crc };

  FamilySettings settings_;
  uint8_t flipFlops_ = 0x03;  // 1: the transistor does not conduct
  uint8_t activity_ = 0;
  ByteString control_;
  ByteString crcBytes_;  // what the next CRC16 covers
  int bytesPerCrc_ = 0;
  int bytesSinceCrc_ = 0;
  bool reading_ = true;
  Phase phase_ = Phase::Control;
  uint8_t lastRead_ = 0;
};

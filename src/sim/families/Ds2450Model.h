#pragma once
// A simulated DS2450 quad A/D converter (family 20): four pages of eight bytes (the
// conversion results, the channels' control and status, their alarm thresholds, the
// factory calibration). Read Memory (0xAA) sends to each page's end and then a CRC16;
// Write Memory (0x55) takes a byte of page 1 or 2 (or address 0x1C), sends the CRC16 and
// the byte as stored; Convert (0x3C) takes the input select mask and the read-out control
// byte, sends their CRC16 and converts, read slots giving 0 until it is done.

#include <array>

#include "FunctionDevice.h"

class Ds2450Model : public FunctionDevice {
 public:
  explicit Ds2450Model(const FamilySettings& settings);
  void changeSettings(const FamilySettings& settings) override { settings_ = settings; }

 protected:
  void command(uint8_t code) override;
  void received(uint8_t byte) override;
  void sent() override;
  void completeWork(double nowUs) override;

 private:
  void sendPage();
  void writeByte(uint8_t byte);
  void startConversion();
  uint16_t resultOf(int channel) const;

  FamilySettings settings_;
  std::array<uint8_t, 32> memory_{};
  uint8_t command_ = 0;
  ByteString arguments_;
  uint16_t address_ = 0;
  bool firstPage_ = true;
  bool converting_ = false;  // the CRC16 of the Convert command is on its way
  uint8_t selected_ = 0;
  double conversionDoneUs_ = -1;
};

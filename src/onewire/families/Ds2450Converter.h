#pragma once
// The DS2450 quad A/D converter (family 20): inputs A to D, each read at 16 bits on the
// 5.12 V range. Read Memory (0xAA) reads a page of eight bytes and its CRC16; Write
// Memory (0x55) writes one byte, checked by its CRC16 and the byte the device read back;
// Convert (0x3C) converts the inputs chosen, its command bytes checked by their CRC16.

#include <array>
#include <string>

#include "DeviceLink.h"

struct AdConverterReading {
  std::array<double, 4> volts{};  // A, B, C, D
};

// "A 1.500 V, B 0.000 V, C 5.100 V, D 2.500 V"
std::string AdConverterReadingText(const AdConverterReading& reading);

class Ds2450Converter {
 public:
  explicit Ds2450Converter(DeviceLink& link) : link_(link) {}

  // Sets each channel to 16 bits on the 5.12 V range where it is not (a channel used as an
  // output keeps its output bits), converts the four and reads them.
  AdConverterReading read();

  // One page from its first byte; DeviceAnswerError for a wrong CRC16.
  Bytes readPage(uint8_t page);
  // One byte; DeviceAnswerError for a wrong CRC16, WriteNotTakenError when the device
  // reads back another byte.
  void writeByte(uint8_t address, uint8_t value);

 private:
  void setUp(const Bytes& control);
  void convertAll();

  DeviceLink& link_;
};

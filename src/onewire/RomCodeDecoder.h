#pragma once
// What the echoes of a Read ROM exchange (8 command slots, then 64 read
// slots) say about the device: its ROM code and whether that code is sound.

#include <array>
#include <cstdint>
#include <string>

enum class RomVerdict { CrcCorrect, CrcWrong, NoDevice, LineHeldLow, Incomplete };

struct RomReading {
  RomVerdict verdict = RomVerdict::Incomplete;
  int receivedCount = 0;
  std::array<uint8_t, 8> code{};  // bus order: family first, CRC last
  uint8_t computedCrc = 0;        // over the family and the serial number

  bool hasCode() const;
  uint8_t family() const { return code[0]; }
  uint8_t readCrc() const { return code[7]; }
};

constexpr int kRomExchangeBytes = 72;

// The received bytes as the port gave them, first echo first.
RomReading DecodeRomRead(const std::string& echoes);

// "28EE94F72716018D": family first, the form command-line 1-Wire tools print.
std::string RomCodeText(const RomReading& reading);
// "28.EE94F7271601": the form of 1-Wire file systems.
std::string BusPathText(const RomReading& reading);
// The verdict in words, e.g. "ROM code 28-EE94F7271601, CRC 8D correct.
// Family 28: DS18B20 programmable-resolution thermometer."
std::string RomVerdictText(const RomReading& reading);

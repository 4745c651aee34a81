#pragma once
// What the echoes of a Read ROM exchange (8 command slots, then 64 read
// slots) say about the device: its ROM code and whether that code is sound.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// A 64-bit ROM code in bus order: family byte first, CRC byte last.
using RomCode = std::array<uint8_t, 8>;

// SeveralDevices: every read slot low, but the command's own 1s came back high, so the
// line is free: devices answering together AND their codes down to nothing.
enum class RomVerdict { CrcCorrect, CrcWrong, NoDevice, LineHeldLow, SeveralDevices, Incomplete };

struct RomReading {
  RomVerdict verdict = RomVerdict::Incomplete;
  int receivedCount = 0;
  RomCode code{};                 // bus order: family first, CRC last
  uint8_t computedCrc = 0;        // over the family and the serial number

  bool hasCode() const;
  uint8_t family() const { return code[0]; }
  uint8_t readCrc() const { return code[7]; }
};

constexpr int kRomExchangeBytes = 72;

// The received bytes as the port gave them, first echo first.
RomReading DecodeRomRead(const std::string& echoes);

// What the read slots' echoes tell about the line's timing: the shortest hold of the
// device's 0 bits, or, when all 64 read 1 after a reset with a presence pulse, that the
// 0s ended before the sample point; empty otherwise. The command's own write slots
// before the read slots never count: their 0s are the adapter's.
std::string RomReadTimingText(const std::string& echoes, bool afterPresence);

// "28EE94F72716018D": family first, the form command-line 1-Wire tools print.
std::string RomCodeText(const RomCode& code);
// "28.EE94F7271601": the form of 1-Wire file systems.
std::string BusPathText(const RomCode& code);
// The code a text in any form of RomCodeForm names, any letter case; a form without the
// CRC gets it computed. Empty for any other text.
std::optional<RomCode> RomCodeFromText(const std::string& text);
// The forms the 1-Wire file systems list a device in, "f.i" to "fic" (f family, i id, c CRC).
enum class RomCodeForm { FamilyDotId, FamilyId, FamilyDotIdDotCrc, FamilyDotIdCrc, FamilyIdDotCrc, FamilyIdCrc };
std::string RomCodeFormText(const RomCode& code, RomCodeForm form);
// The same for a reading; empty when it holds no code.
std::string RomCodeText(const RomReading& reading);
std::string BusPathText(const RomReading& reading);
bool RomCodeCrcCorrect(const RomCode& code);
// The verdict in words, e.g. "ROM code 28-EE94F7271601, CRC 8D correct.
// Family 28: DS18B20 programmable-resolution thermometer."; a wrong CRC adds that several
// devices answering at once give one too, and where to list them.
std::string RomVerdictText(const RomReading& reading);

#pragma once
// The command set of one thermometer (families 10, 22, 28, 3B, 42), addressed by Match
// ROM: Read Scratchpad (0xBE), Read Power Supply (0xB4), Convert T (0x44), Write
// Scratchpad (0x4E), Copy Scratchpad (0x48) and Recall E2 (0xB8). Failures throw
// DeviceStepFailed, as AddressedDevice's steps do.

#include <chrono>
#include <vector>

#include "AddressedDevice.h"
#include "Scratchpad.h"
#include "ThermometerReading.h"

// The datasheets' EEPROM write time after Copy Scratchpad: the line stays idle that long
// (a parasite-powered device writes on the idle line's power).
constexpr std::chrono::microseconds kEepromWriteTime{10000};

class ThermometerDevice {
 public:
  explicit ThermometerDevice(AddressedDevice& device) : device_(device) {}

  // A sound scratchpad: read once more when its CRC is wrong; NotOnBus when nobody
  // answered (all ones), CrcWrong when the second read is no better.
  Scratchpad readScratchpad();
  // A parasite-powered device pulls the read slot after Read Power Supply low.
  bool parasitePowered();
  // Converts this device alone and reads the result; a power-on value (85 °C: it
  // restarted) is converted once more. With its own supply it is asked, from three
  // quarters of its conversion time on, until it is done, up to that time and a margin
  // (NotConverted after that); on parasite power the line stays idle for the conversion
  // time.
  ThermometerReading convertAndRead();
  // The same at `bits` of resolution (9 to 12; not family 10): the scratchpad holds them
  // for the conversion and the device's own resolution again after it, its EEPROM
  // untouched.
  ThermometerReading convertAndReadAt(int bits);
  // What the last conversion left in the scratchpad, at its resolution; nothing converts.
  ThermometerReading latestReading();

  void writeScratchpad(const std::vector<uint8_t>& bytes);
  // Copies TH, TL and the configuration to the EEPROM, then leaves the line idle for the
  // write time.
  void copyScratchpad();
  // Loads TH, TL and the configuration from the EEPROM into the scratchpad.
  void recallEeprom();

 private:
  ThermometerReading convertTwiceIfRestarted(std::chrono::microseconds time);
  ThermometerReading convertOnce(std::chrono::microseconds time, bool poll);
  bool conversionEnds(std::chrono::microseconds time);

  AddressedDevice& device_;
};

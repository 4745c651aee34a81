#pragma once
// A DS2480B line driver in front of the simulated bus: what it answers to each byte the
// host sends at 9600 bit/s, and the time slots it puts on the line for them. No I/O.
//
// After power-on it takes the first byte as its timing byte (no reply) and is then in
// command mode: parameter writes and reads, resets, single bits (one may arm the strong
// pull-up after it), the search accelerator on and off, pulses. 0xE1 enters data mode,
// where each byte is eight slots (or, with the accelerator on, four search bits) and
// 0xE3 returns to command mode; 0xE3 sent twice is a data byte.
// The strong pull-up lasts for the pull-up duration parameter, or until a byte arrives
// (0xF1 ends it with a reply); while it is on a parasite-powered device has the power
// for a conversion or an EEPROM copy.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "BusLine.h"

class Ds2480bChip {
 public:
  explicit Ds2480bChip(BusLine& bus);

  // The port closed: a DS9097U is powered from its DTR and RTS.
  void powerOn();
  // The line's clock has reached `nowUs`: a pull-up whose duration has run out ends.
  void timePasses(double nowUs);
  std::vector<uint8_t> receive(uint8_t byte);

  bool strongPullupOn() const { return pullupSinceUs_.has_value(); }
  // The parameter's 3-bit code (1 slew rate ... 7 rate).
  uint8_t parameter(int index) const { return parameters_[index]; }

 private:
  void command(uint8_t byte, std::vector<uint8_t>& reply);
  void data(uint8_t byte, std::vector<uint8_t>& reply);
  bool slot(bool bit);
  uint8_t reset();
  uint8_t searchBits(uint8_t request);
  void startPullup();
  void endPullup();

  BusLine& bus_;
  bool awaitingTiming_ = true;
  bool dataMode_ = false;
  bool escapePending_ = false;  // a 0xE3 in data mode: a second one makes it data
  bool accelerator_ = false;
  std::array<uint8_t, 8> parameters_{};
  std::optional<double> pullupSinceUs_;
  std::optional<uint8_t> pulseReply_;  // a pulse command answers when the pulse ends
};

#pragma once
// The main window's Reset/Detect and Send $33 through a DS2480B: its set-up, then one
// exchange. The chip samples the line itself: its replies are what there is to show.

#include <optional>
#include <string>

#include "AdapterChoice.h"

class TComPort;

struct ChipStep {
  ResetOutcome outcome = ResetOutcome::NoEcho;
  std::string replies;  // the chip's, as they came
  // For Send $33: the slots' answers in the passive adapter's notation (BusMaster).
  std::string echoes;
};

// nullopt when no DS2480B answered the set-up. Port failures raise EComPort.
std::optional<ChipStep> ChipReset(TComPort& port, const Ds2480bLine& line);
// A reset, Read ROM (0x33) and 64 read slots in one exchange.
std::optional<ChipStep> ChipReadRom(TComPort& port, const Ds2480bLine& line);

// The step on the DS2480B that `settings` choose, or under auto find; nullopt for the
// passive adapter (also when auto found no DS2480B). A chosen DS2480B that does not
// answer throws std::runtime_error with NoDs2480bText.
using ChipStepRun = std::optional<ChipStep> (*)(TComPort&, const Ds2480bLine&);
std::optional<ChipStep> OnChipInUse(TComPort& port, const AdapterSettings& settings, ChipStepRun step);

// "$CD: a device answered (presence pulse)", with what the byte is.
std::string ChipResetText(const ChipStep& step);
// Added to Send $33's verdict.
std::string ChipRomReadText();

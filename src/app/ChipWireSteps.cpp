/*
 * Runs one step of the main window's Reset/Detect or Send $33 on a DS2480B. onChip sets the chip
 * up on the port, runs the step and keeps its replies and echoes. OnChipInUse decides from the
 * adapter settings whether to run the step at all, and the text functions turn a result into what
 * is shown.
 */
#include "ChipWireSteps.h"

#include <stdexcept>

#include "ComPortCommands.h"
#include "Ds2480bAdapter.h"
#include "HexText.h"
#include "OneWireCodec.h"
#include "PortAdapter.h"
#include "TComPort.h"

namespace {

template <typename Step>
std::optional<ChipStep> onChip(TComPort& port, const Ds2480bLine& line, Step step) {
  ComPortCommands commands(port);
  Ds2480bAdapter chip(commands, line);
  // A set-up that fails gives nullopt before any step runs, which lets OnChipInUse tell auto from
  // a chosen DS2480B.
  if (!chip.setUp()) return std::nullopt;
  ChipStep result;
  result.outcome = step(chip);
  result.replies = chip.lastReplies();
  result.echoes = chip.lastEchoes();
  return result;
}

}  // namespace

std::optional<ChipStep> ChipReset(TComPort& port, const Ds2480bLine& line) {
  return onChip(port, line, [](Ds2480bAdapter& chip) { return chip.reset(); });
}

std::optional<ChipStep> ChipReadRom(TComPort& port, const Ds2480bLine& line) {
  return onChip(port, line, [](Ds2480bAdapter& chip) {
    // 64 read slots after Read ROM take in the 8-byte ROM code.
    return chip.resetAndExchange(SlotBytes(0x33) + ReadSlots(64));
  });
}

std::optional<ChipStep> OnChipInUse(TComPort& port, const AdapterSettings& settings, ChipStepRun step) {
  if (settings.choice == AdapterChoice::Passive) return std::nullopt;
  std::optional<ChipStep> done = step(port, settings.line);
  // Only an explicit DS2480B choice makes no answer an error; under auto the nullopt is returned
  // as for the passive adapter.
  if (!done && settings.choice == AdapterChoice::Ds2480b) throw std::runtime_error(NoDs2480bText(port.Port()));
  return done;
}

std::string ChipResetText(const ChipStep& step) {
  // Only the first reply byte is shown, as "$" and hex.
  const std::string reply = step.replies.empty() ? "none" : "$" + HexText(static_cast<uint8_t>(step.replies[0]));
  // NoEcho keeps this default verdict.
  std::string verdict = "no answer: check the adapter and the port";
  switch (step.outcome) {
    case ResetOutcome::Presence: verdict = "a device answered (presence pulse)"; break;
    case ResetOutcome::NoPresence: verdict = "no presence pulse"; break;
    case ResetOutcome::LineHeldLow: verdict = "the line is held low"; break;
    case ResetOutcome::NoEcho: break;
  }
  return "Last reset: " + reply + ": " + verdict +
         "\nThe byte shown is the DS2480B's reply to its reset ($CD presence, $CF none, $CC a short).";
}

std::string ChipRomReadText() {
  return "The bytes shown are the DS2480B's replies: it samples the line itself, so they tell no "
         "timing.";
}

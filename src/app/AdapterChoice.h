#pragma once
// Which adapter drives the bus: Tessik.INI [Main] Adapter=passive|ds2480b|auto (default
// passive), --adapter in the shell, the window's 1-Wire -> "Adapter...". With a DS2480B,
// its line parameters in datasheet units may be set for difficult lines:
// Ds2480bSlewRate (V/µs: 15, 2.2, 1.65, 1.37, 1.1, 0.83, 0.7, 0.55), Ds2480bWrite1Low
// (µs, 8-15) and Ds2480bSampleOffset (µs, 3-10).

#include <optional>
#include <string>

#include "Ds2480bAdapter.h"

enum class AdapterChoice { Passive, Ds2480b, Auto };

// "passive", "ds2480b", "auto", any letter case; nullopt for anything else.
std::optional<AdapterChoice> ParseAdapterChoice(const std::string& text);
std::string AdapterChoiceText(AdapterChoice choice);

struct AdapterSettings {
  AdapterChoice choice = AdapterChoice::Passive;
  Ds2480bLine line;
  // What in the file could not be taken, in words; the default is used for it.
  std::string problem;
};

AdapterSettings ReadAdapterSettings(const std::string& settingsPath);
// Writes [Main] Adapter= only; the line parameters are the user's to edit.
void WriteAdapterChoice(const std::string& settingsPath, AdapterChoice choice);

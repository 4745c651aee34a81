/*
 * Reads and writes the adapter settings in the [Main] section of the settings file. Reading parses
 * the Adapter name and three DS2480B line parameters, given in datasheet units, into the codes
 * that Ds2480bLine holds. Any value that is set but cannot be taken leaves its default in place
 * and adds a phrase to one problem text. Writing changes Adapter= only.
 */
#include "AdapterChoice.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "IniFile.h"

namespace {

constexpr char kSection[] = "Main";
// A slew rate's code is its index here: 15 V/µs is code 0 and 0.55 V/µs is code 7.
constexpr double kSlewRates[] = {15, 2.2, 1.65, 1.37, 1.1, 0.83, 0.7, 0.55};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The whole text must be a number, so "12abc" gives nullopt. An empty or out-of-range text makes
// stod throw, which also gives nullopt.
std::optional<double> number(const std::string& text) {
  try {
    size_t used = 0;
    const double value = std::stod(text, &used);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The code of `text` among `values` (exactly one of them), or nullopt.
template <size_t N>
std::optional<uint8_t> codeOf(const std::string& text, const double (&values)[N]) {
  const std::optional<double> value = number(text);
  if (!value) return std::nullopt;
  for (size_t code = 0; code < N; ++code)
    if (std::abs(values[code] - *value) < 1e-6) return static_cast<uint8_t>(code);
  return std::nullopt;
}

std::optional<uint8_t> microseconds(const std::string& text, int lowest, int highest) {
  const std::optional<double> value = number(text);
  // Only whole numbers from lowest to highest pass. The code is the offset from lowest: for
  // Write1Low 8 gives code 0 and 15 gives 7; for SampleOffset 3 gives 0 and 10 gives 7.
  if (!value || *value != std::floor(*value) || *value < lowest || *value > highest) return std::nullopt;
  return static_cast<uint8_t>(*value - lowest);
}

}  // namespace

std::optional<AdapterChoice> ParseAdapterChoice(const std::string& text) {
  const std::string name = lower(text);
  if (name == "passive") return AdapterChoice::Passive;
  if (name == "ds2480b") return AdapterChoice::Ds2480b;
  if (name == "auto") return AdapterChoice::Auto;
  return std::nullopt;
}

std::string AdapterChoiceText(AdapterChoice choice) {
  switch (choice) {
    case AdapterChoice::Ds2480b: return "ds2480b";
    case AdapterChoice::Auto: return "auto";
    case AdapterChoice::Passive: break;
  }
  return "passive";
}

AdapterSettings ReadAdapterSettings(const std::string& settingsPath) {
  const TIniFile ini(settingsPath);
  AdapterSettings settings;
  std::vector<std::string> problems;
  const std::string adapter = ini.ReadString(kSection, "Adapter", "passive");
  // An unknown adapter name keeps the Passive default and is recorded as a problem.
  if (const auto choice = ParseAdapterChoice(adapter)) settings.choice = *choice;
  else problems.push_back("Adapter=" + adapter + " is not passive, ds2480b or auto");

  // A key that is absent or empty leaves the default in place silently. A key that is set but
  // whose value gives no code is recorded as a problem together with its allowed range.
  const auto take = [&](const char* key, const std::optional<uint8_t>& code, uint8_t& into, const char* range) {
    const std::string text = ini.ReadString(kSection, key, "");
    if (text.empty()) return;
    if (code) into = *code;
    else problems.push_back(std::string(key) + "=" + text + " is not " + range);
  };
  std::string text = ini.ReadString(kSection, "Ds2480bSlewRate", "");
  take("Ds2480bSlewRate", codeOf(text, kSlewRates), settings.line.slewRateCode,
       "one of 15, 2.2, 1.65, 1.37, 1.1, 0.83, 0.7, 0.55 (V/µs)");
  text = ini.ReadString(kSection, "Ds2480bWrite1Low", "");
  take("Ds2480bWrite1Low", microseconds(text, 8, 15), settings.line.write1LowCode, "8 to 15 (µs)");
  text = ini.ReadString(kSection, "Ds2480bSampleOffset", "");
  take("Ds2480bSampleOffset", microseconds(text, 3, 10), settings.line.sampleOffsetCode, "3 to 10 (µs)");

  // Problems are joined with "; " in the order they were found, and the adapter problem comes
  // first.
  for (const std::string& problem : problems)
    settings.problem += (settings.problem.empty() ? "" : "; ") + problem;
  return settings;
}

void WriteAdapterChoice(const std::string& settingsPath, AdapterChoice choice) {
  TIniFile ini(settingsPath);
  ini.WriteString(kSection, "Adapter", AdapterChoiceText(choice));
}

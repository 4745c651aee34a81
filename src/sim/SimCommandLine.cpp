#include "SimCommandLine.h"

#include <charconv>

namespace {

std::optional<size_t> parseCount(const std::string& text) {
  size_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

SimulatorArguments failure(std::string error) { return {std::nullopt, std::move(error)}; }

// CODE:ON:OFF, the code in any form a ROMCODE argument takes (its own ':' included).
std::optional<TouchingDevice> parseTouch(const std::string& text) {
  const size_t offColon = text.rfind(':');
  if (offColon == std::string::npos || offColon == 0) return std::nullopt;
  const size_t onColon = text.rfind(':', offColon - 1);
  if (onColon == std::string::npos) return std::nullopt;
  const auto code = parseRomCode(std::string_view(text).substr(0, onColon));
  const auto on = parseCount(text.substr(onColon + 1, offColon - onColon - 1));
  const auto off = parseCount(text.substr(offColon + 1));
  auto inRange = [](const std::optional<size_t>& ms) { return ms && *ms >= 1 && *ms <= kMaxTouchMs; };
  if (!code || !inRange(on) || !inRange(off)) return std::nullopt;
  return TouchingDevice{*code, std::chrono::milliseconds(*on), std::chrono::milliseconds(*off)};
}

}  // namespace

// A serial-number chip (family 01) whose CRC byte is computed, so 1-Wire tools accept it.
RomCode defaultRomCode() { return *parseRomCode("01 AA BB CC DD EE FF"); }

SimulatorArguments parseSimulatorArguments(const std::vector<std::string>& args) {
  SimulatorOptions options;
  bool noDevice = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    auto count = [&](size_t& target) -> bool {
      const std::string* text = value();
      const auto parsed = text ? parseCount(*text) : std::nullopt;
      if (parsed) target = *parsed;
      return parsed.has_value();
    };

    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--no-device") {
      noDevice = true;
    } else if (arg == "--no-adapter") {
      options.config.faults.noAdapter = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--lose" || arg == "--add") {
      size_t& bytes = arg == "--lose" ? options.config.faults.loseBytes : options.config.faults.addBytes;
      if (!count(bytes) || bytes > kMaxBurstFaultBytes)
        return failure(arg + " needs a byte count from 0 to " + std::to_string(kMaxBurstFaultBytes));
    } else if (arg == "--vanish-after") {
      size_t bytes = 0;
      if (!count(bytes)) return failure("--vanish-after needs a byte count");
      options.config.faults.vanishAfterBytes = bytes;
    } else if (arg == "--touch") {
      const std::string* text = value();
      const auto touch = text ? parseTouch(*text) : std::nullopt;
      if (!touch)
        return failure("--touch needs ROMCODE:ON:OFF, ON and OFF in ms from 1 to " +
                       std::to_string(kMaxTouchMs) + ", e.g. 28EE94F7271601:1500:2500");
      options.config.touching.push_back(*touch);
    } else if (arg == "--link" || arg == "--log") {
      const std::string* text = value();
      if (!text || text->empty()) return failure(arg + " needs a path");
      (arg == "--link" ? options.config.linkPath : options.logFile) = *text;
    } else if (arg.starts_with("-") && !parseRomCode(arg)) {
      return failure("unknown option " + arg);
    } else {
      const auto code = parseRomCode(arg);
      if (!code) return failure("not a ROM code (7 or 8 hex bytes): " + arg);
      options.config.devices.push_back(*code);
    }
  }
  const bool devicesGiven = !options.config.devices.empty() || !options.config.touching.empty();
  if (noDevice && devicesGiven) return failure("--no-device cannot be given with ROM codes or --touch");
  if (!noDevice && !devicesGiven) options.config.devices.push_back(defaultRomCode());
  return {std::move(options), {}};
}

std::string simulatorUsage() {
  return "Usage: tessik-sim [OPTION]... [ROMCODE]...\n"
         "Simulates a passive 1-Wire adapter with its bus behind a pseudo-terminal.\n"
         "Prints the terminal's path, then answers until SIGINT, SIGTERM or SIGHUP.\n"
         "\n"
         "ROMCODE: 7 hex bytes (CRC appended) or 8 (taken as they are), e.g.\n"
         "  28EE94F7271601  or  01:AA:BB:CC:DD:EE:FF:2F  or  \"28 EE 94 F7 27 16 01\"\n"
         "Without ROM codes or --touch the bus has one device, 01 AA BB CC DD EE FF 2F.\n"
         "\n"
         "  --link PATH         place a symlink to the terminal at PATH\n"
         "  --touch ROMCODE:ON:OFF\n"
         "                      a device that is on the bus for ON ms, then off for OFF ms,\n"
         "                      over and over, starting on (ON and OFF from 1 to 86400000);\n"
         "                      may be given several times\n"
         "  --no-device         no device on the bus: the echo equals what was sent\n"
         "  --no-adapter        nothing ever comes back\n"
         "  --lose N            drop the first N echo bytes of each burst\n"
         "  --add N             send N extra 0xFF bytes before the echo of each burst\n"
         "                      (a burst: bytes arriving after 20 ms or more of silence;\n"
         "                      N at most 4096 for both)\n"
         "  --vanish-after N    hang up the terminal after answering N received bytes\n"
         "  --log FILE          log each chunk to FILE instead of stderr\n"
         "  --quiet             no log\n"
         "  --help              show this text\n";
}

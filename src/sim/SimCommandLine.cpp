#include "SimCommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <cctype>

#include "Thermometer.h"
#include "families/AddOnlyMemoryModel.h"
#include "families/ScratchpadMemoryModel.h"

namespace {

std::optional<size_t> parseCount(const std::string& text) {
  size_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A decimal number with nothing after it, within [low, high].
std::optional<double> parseNumber(std::string_view text, double low, double high) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || !(value >= low && value <= high)) return std::nullopt;
  return value;
}

SimulatorArguments failure(std::string error) { return {std::nullopt, std::move(error)}; }

// CODE=VALUE, split at the last '='; the code in any form a ROMCODE argument takes.
std::optional<std::pair<RomCode, std::string_view>> parseAssignment(std::string_view text) {
  const size_t equals = text.rfind('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const auto code = parseRomCode(text.substr(0, equals));
  if (!code) return std::nullopt;
  return std::pair{*code, text.substr(equals + 1)};
}

std::optional<PresencePulse> parsePresence(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto wait = parseNumber(text.substr(0, colon), 1, 300);
  const auto length = parseNumber(text.substr(colon + 1), 1, 1000);
  if (!wait || !length) return std::nullopt;
  return PresencePulse{*wait, *length};
}

// A bus-wide VALUE or a device's CODE=VALUE; false if the text is neither.
template <typename T, typename Parse>
bool parseDefaultOrPerDevice(const std::string& text, Parse parse, T& busWide, std::map<RomCode, T>& perDevice) {
  if (const auto assignment = parseAssignment(text)) {
    const auto value = parse(assignment->second);
    if (value) perDevice[assignment->first] = *value;
    return value.has_value();
  }
  const auto value = parse(text);
  if (value) busWide = *value;
  return value.has_value();
}

bool isOnTheBus(const RomCode& code, const SimulatorConfig& config) {
  for (const RomCode& device : config.devices)
    if (device == code) return true;
  for (const TouchingDevice& touching : config.touching)
    if (touching.code == code) return true;
  return false;
}

// Every code a per-device option names must be on the bus; the first that is not, if any.
std::optional<RomCode> settingForAbsentDevice(const SimulatorConfig& config) {
  const BusProfile& profile = config.profile;
  std::vector<RomCode> named(profile.parasite.begin(), profile.parasite.end());
  named.insert(named.end(), profile.dropsWrites.begin(), profile.dropsWrites.end());
  for (const auto& entry : profile.alarmLimits) named.push_back(entry.first);
  for (const auto& entry : profile.celsius) named.push_back(entry.first);
  for (const auto& entry : profile.resolutionBits) named.push_back(entry.first);
  for (const auto& entry : profile.conversionMs) named.push_back(entry.first);
  for (const auto& entry : profile.zeroHoldUs) named.push_back(entry.first);
  for (const auto& entry : profile.presence) named.push_back(entry.first);
  for (const auto& entry : profile.inputs) named.push_back(entry.first);
  for (const auto& entry : profile.memory) named.push_back(entry.first);
  for (const auto& entry : profile.protectedPages) named.push_back(entry.first);
  for (const auto& entry : profile.epromPages) named.push_back(entry.first);
  named.insert(named.end(), profile.oneChannel.begin(), profile.oneChannel.end());
  for (const auto& entry : profile.counters) named.push_back(entry.first);
  for (const auto& entry : profile.voltages) named.push_back(entry.first);
  for (const auto& entry : profile.adInputs) named.push_back(entry.first);
  for (const RomCode& code : named)
    if (!isOnTheBus(code, config)) return code;
  return std::nullopt;
}

std::string notAThermometer(const std::string& option, const RomCode& code) {
  return option + ": " + formatRomCode(code) + " is no thermometer (family 10, 22, 28, 3B or 42)";
}

bool isSwitchFamily(uint8_t family) { return family == 0x3A || family == 0x85 || family == 0x29 || family == 0x12; }

bool hasMemory(uint8_t family) {
  size_t size = 0;
  bool crc16 = false;
  return FindScratchpadMemoryKind(family) || FindAddOnlyMemory(family, &size, &crc16) || family == 0x14 ||
         family == 0x1D;
}

// Hex digits, two a byte, blanks allowed between bytes.
std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (const char c : text) {
    if (c == ' ') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits.push_back(c);
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  for (size_t i = 0; i < digits.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Two numbers joined by a comma.
template <typename Parse>
auto parsePair(std::string_view text, Parse parse) {
  using Value = std::decay_t<decltype(*parse(text))>;
  using Pair = std::optional<std::pair<Value, Value>>;
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return Pair();
  const auto first = parse(text.substr(0, comma));
  const auto second = parse(text.substr(comma + 1));
  if (!first || !second) return Pair();
  return Pair(std::pair{*first, *second});
}

// The options of the switch, memory, counter and battery-monitor models; empty, or why not.
std::optional<std::string> parseFamilyOption(const std::string& arg, const std::string* text, BusProfile& profile) {
  const auto assignment = text ? parseAssignment(*text) : std::nullopt;
  if (arg == "--inputs") {
    const auto levels = assignment ? parseHexBytes(assignment->second) : std::nullopt;
    if (!levels || levels->size() != 1) return "--inputs needs ROMCODE=HEX, one byte, channel A or 0 in bit 0, e.g. 3A0000001234AB=FE";
    if (!isSwitchFamily(assignment->first[0]))
      return "--inputs: " + formatRomCode(assignment->first) + " is no switch (family 12, 29, 3A or 85)";
    profile.inputs[assignment->first] = (*levels)[0];
    return std::string();
  }
  if (arg == "--memory") {
    const auto bytes = assignment ? parseHexBytes(assignment->second) : std::nullopt;
    if (!bytes || bytes->size() > 8192) return "--memory needs ROMCODE=HEX, the first bytes of the memory";
    if (!hasMemory(assignment->first[0]))
      return "--memory: " + formatRomCode(assignment->first) + " has no memory modelled here";
    profile.memory[assignment->first] = *bytes;
    return std::string();
  }
  if (arg == "--protect" || arg == "--eprom-mode") {
    const auto page = assignment ? parseCount(std::string(assignment->second)) : std::nullopt;
    const ScratchpadMemoryKind* kind = assignment ? FindScratchpadMemoryKind(assignment->first[0]) : nullptr;
    if (!page) return arg + " needs ROMCODE=PAGE";
    if (!kind || kind->protectionAddress == 0)
      return arg + ": " + formatRomCode(assignment->first) + " has no protection bytes (family 2D or 43)";
    if (*page >= kind->dataSize / 32)
      return arg + ": page " + std::to_string(*page) + " is past the memory's " + std::to_string(kind->dataSize / 32) + " pages";
    auto& pages = arg == "--protect" ? profile.protectedPages : profile.epromPages;
    pages[assignment->first].insert(static_cast<int>(*page));
    return std::string();
  }
  if (arg == "--one-channel") {
    const auto code = text ? parseRomCode(*text) : std::nullopt;
    if (!code) return std::string("--one-channel needs a ROM code");
    if ((*code)[0] != 0x12) return "--one-channel: " + formatRomCode(*code) + " is no DS2406 (family 12)";
    profile.oneChannel.insert(*code);
    return std::string();
  }
  if (arg == "--ad") {
    std::vector<std::optional<double>> volts;  // one a comma-separated field
    if (assignment) {
      std::string_view rest = assignment->second;
      while (true) {
        const size_t comma = rest.find(',');
        volts.push_back(parseNumber(rest.substr(0, comma), 0, 5.12));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
    const bool valid = volts.size() == 4 && std::all_of(volts.begin(), volts.end(), [](const auto& v) { return v.has_value(); });
    if (!valid) return "--ad needs ROMCODE=A,B,C,D, each 0 to 5.12 V, e.g. 20A1B2C3D4E5F6=1.5,0,5.1,2.5";
    if (assignment->first[0] != 0x20) return "--ad: " + formatRomCode(assignment->first) + " is no DS2450 (family 20)";
    profile.adInputs[assignment->first] = {*volts[0], *volts[1], *volts[2], *volts[3]};
    return std::string();
  }
  if (arg == "--counter") {
    auto count = [](std::string_view digits) -> std::optional<uint32_t> {
      const auto value = parseCount(std::string(digits));
      if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
      return static_cast<uint32_t>(*value);
    };
    const auto counts = assignment ? parsePair(assignment->second, count) : std::nullopt;
    if (!counts) return "--counter needs ROMCODE=A,B, two counts from 0 to 4294967295";
    if (assignment->first[0] != 0x1D) return "--counter: " + formatRomCode(assignment->first) + " is no DS2423 (family 1D)";
    profile.counters[assignment->first] = *counts;
    return std::string();
  }
  if (arg == "--voltage") {
    const auto volts = assignment ? parsePair(assignment->second, [](std::string_view v) { return parseNumber(v, 0, 10.23); })
                                  : std::nullopt;
    if (!volts) return "--voltage needs ROMCODE=VDD,VAD, each 0 to 10.23 V, e.g. 26A1B2C3D4E5F6=5.02,2.37";
    if (assignment->first[0] != 0x26) return "--voltage: " + formatRomCode(assignment->first) + " is no DS2438 (family 26)";
    profile.voltages[assignment->first] = *volts;
    return std::string();
  }
  return std::nullopt;
}

// LOW:HIGH, whole degrees from -55 to 125, LOW not above HIGH.
std::optional<AlarmLimits> parseAlarmLimits(std::string_view text) {
  const size_t colon = text.find(':', 1);  // past a leading minus
  if (colon == std::string_view::npos) return std::nullopt;
  int low = 0;
  int high = 0;
  const auto whole = [](std::string_view part, int& value) {
    const char* end = part.data() + part.size();
    const auto [ptr, ec] = std::from_chars(part.data(), end, value);
    return !part.empty() && ec == std::errc() && ptr == end && value >= -55 && value <= 125;
  };
  if (!whole(text.substr(0, colon), low) || !whole(text.substr(colon + 1), high) || low > high)
    return std::nullopt;
  return AlarmLimits{low, high};
}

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
    } else if (arg == "--adapter") {
      const std::string* text = value();
      if (text && *text == "passive") options.config.adapter = SimulatedAdapter::Passive;
      else if (text && *text == "ds2480b") options.config.adapter = SimulatedAdapter::Ds2480b;
      else return failure("--adapter needs passive or ds2480b");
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
    } else if (arg == "--latency-ms") {
      const std::string* text = value();
      const auto ms = text ? parseNumber(*text, 0, 1000) : std::nullopt;
      if (!ms) return failure("--latency-ms needs MS from 0 to 1000, e.g. 1 or 16");
      options.config.echoLatency = std::chrono::microseconds(std::lround(*ms * 1000));
    } else if (arg == "--temperature" || arg == "--resolution" || arg == "--parasite" ||
               arg == "--alarm" || arg == "--drop-writes" || arg == "--conversion-ms") {
      const std::string* text = value();
      std::optional<RomCode> code;
      bool valid = false;
      BusProfile& profile = options.config.profile;
      if (arg == "--parasite" || arg == "--drop-writes") {
        code = text ? parseRomCode(*text) : std::nullopt;
        valid = code.has_value();
        if (valid) (arg == "--parasite" ? profile.parasite : profile.dropsWrites).insert(*code);
      } else if (const auto assignment = text ? parseAssignment(*text) : std::nullopt) {
        code = assignment->first;
        if (arg == "--alarm") {
          const auto limits = parseAlarmLimits(assignment->second);
          if ((valid = limits.has_value())) profile.alarmLimits[*code] = *limits;
        } else if (arg == "--temperature") {
          const auto celsius = parseNumber(assignment->second, -55, 125);
          if ((valid = celsius.has_value())) profile.celsius[*code] = *celsius;
        } else if (arg == "--conversion-ms") {
          const auto ms = parseNumber(assignment->second, 1, 10000);
          if ((valid = ms.has_value())) profile.conversionMs[*code] = *ms;
        } else {
          const auto bits = parseCount(std::string(assignment->second));
          if ((valid = bits && *bits >= 9 && *bits <= 12)) profile.resolutionBits[*code] = static_cast<int>(*bits);
        }
      }
      if (!valid) {
        if (arg == "--parasite" || arg == "--drop-writes") return failure(arg + " needs a ROM code");
        if (arg == "--alarm")
          return failure("--alarm needs ROMCODE=LOW:HIGH, whole degrees from -55 to 125, LOW not above "
                         "HIGH, e.g. 28EE94F7271601=18:26");
        if (arg == "--temperature")
          return failure("--temperature needs ROMCODE=CELSIUS, CELSIUS from -55 to 125, e.g. 28EE94F7271601=23.0625");
        if (arg == "--conversion-ms")
          return failure("--conversion-ms needs ROMCODE=MS, MS from 1 to 10000, e.g. 28EE94F7271601=600");
        return failure("--resolution needs ROMCODE=BITS, BITS from 9 to 12");
      }
      // The battery monitor measures a temperature too.
      // The battery monitor measures a temperature too; the other models drop writes too.
      const uint8_t family = (*code)[0];
      const bool takes = Thermometer::isThermometerFamily(family) || (arg == "--temperature" && family == 0x26) ||
                         (arg == "--drop-writes" && MakeFamilyModel(family, {}));
      if (!takes && arg == "--drop-writes") return failure("--drop-writes: " + formatRomCode(*code) + " has no writes to drop");
      if (!takes) return failure(notAThermometer(arg, *code));
    } else if (arg == "--inputs" || arg == "--memory" || arg == "--protect" || arg == "--eprom-mode" ||
               arg == "--one-channel" || arg == "--counter" || arg == "--voltage" || arg == "--ad") {
      if (const auto problem = parseFamilyOption(arg, value(), options.config.profile); problem && !problem->empty())
        return failure(*problem);
    } else if (arg == "--weak-pullup") {
      options.config.profile.weakPullup = true;
    } else if (arg == "--hold-us") {
      const std::string* text = value();
      BusProfile& profile = options.config.profile;
      auto hold = [](std::string_view us) { return parseNumber(us, 1, 200); };
      if (!text || !parseDefaultOrPerDevice(*text, hold, profile.timing.zeroHoldUs, profile.zeroHoldUs))
        return failure("--hold-us needs US or ROMCODE=US, US from 1 to 200");
    } else if (arg == "--presence-us") {
      const std::string* text = value();
      BusProfile& profile = options.config.profile;
      PresencePulse busWide{profile.timing.presenceWaitUs, profile.timing.presenceLengthUs};
      if (!text || !parseDefaultOrPerDevice(*text, parsePresence, busWide, profile.presence))
        return failure("--presence-us needs WAIT:LENGTH or ROMCODE=WAIT:LENGTH, WAIT from 1 to 300 us, "
                       "LENGTH from 1 to 1000 us, e.g. 30:120");
      profile.timing.presenceWaitUs = busWide.waitUs;
      profile.timing.presenceLengthUs = busWide.lengthUs;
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
  if (const auto absent = settingForAbsentDevice(options.config))
    return failure("a setting names " + formatRomCode(*absent) + ", which is not on the bus");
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
         "  --adapter KIND      passive (default), or ds2480b: a DS2480B line driver (a\n"
         "                      DS9097U) in front of the same bus, at 9600 bit/s; closing\n"
         "                      the port powers it off, and a parasite-powered\n"
         "                      thermometer converts and copies only on its strong pull-up\n"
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
         "  --latency-ms MS     send each echo MS ms after its bytes arrived, as a USB\n"
         "                      serial converter does (about 1 in its low-latency mode,\n"
         "                      16 without); 0 to 1000, default 0\n"
         "\n"
         "Thermometers (families 10, 22, 28, 3B and 42) convert, give their scratchpad and\n"
         "take new settings (Write and Copy Scratchpad, Recall E2; an EEPROM write takes\n"
         "10 ms, for which a parasite-powered device needs the line idle); families not\n"
         "listed here answer the ROM commands only. ROMCODE below names a device on the\n"
         "bus (a ROMCODE argument or --touch); the options may be given several times.\n"
         "  --temperature ROMCODE=CELSIUS\n"
         "                      what the thermometer measures, -55 to 125 \u00B0C, taken to\n"
         "                      1/16 \u00B0C (default 25)\n"
         "  --resolution ROMCODE=BITS\n"
         "                      its resolution, 9 to 12 bits (default 12; family 10 has a\n"
         "                      fixed one)\n"
         "  --conversion-ms ROMCODE=MS\n"
         "                      how long its conversions take, 1 to 10000 ms (default the\n"
         "                      datasheet's longest for its resolution); meanwhile a\n"
         "                      thermometer with its own supply answers read slots with 0\n"
         "                      and its scratchpad keeps the value before\n"
         "  --alarm ROMCODE=LOW:HIGH\n"
         "                      its alarm limits TL and TH, whole degrees from -55 to 125\n"
         "                      (default 70:75, as the factory leaves them); a conversion at\n"
         "                      or below LOW, or at or above HIGH (family 10: above), sets\n"
         "                      its alarm flag, which the alarm search (0xEC) finds\n"
         "  --drop-writes ROMCODE\n"
         "                      the thermometer ignores Write Scratchpad (0x4E): a faulty\n"
         "                      device whose read-back differs (for the models below: it\n"
         "                      confirms writes but keeps what it had)\n"
         "  --parasite ROMCODE  the thermometer draws its power from the line\n"
         "                      (default: a supply of its own)\n"
         "  --weak-pullup       the line cannot power a conversion or an EEPROM write: a\n"
         "                      parasite-powered thermometer restarts during each\n"
         "                      conversion and stays at 85 \u00B0C\n"
         "  --hold-us [ROMCODE=]US\n"
         "                      how long a device holds the line for a 0 in a read slot,\n"
         "                      1 to 200 us from the slot's start (default 35)\n"
         "  --presence-us [ROMCODE=]WAIT:LENGTH\n"
         "                      a device's presence pulse, WAIT 1 to 300 us after the reset\n"
         "                      pulse ends, LENGTH 1 to 1000 us (default 30:120)\n"
         "                      (with ROMCODE= for that device, else for every device)\n"
         "\n"
         "Switches (families 12, 29, 3A, 85), memories (DS2431 2D, DS2433 23, DS28EC20 43,\n"
         "DS1992/3/5/6 08 06 0A 0C, DS2430A 14, EPROMs 09 0B 11 89 91), the DS2423\n"
         "counter (1D), the DS2438 battery monitor (26) and the DS2450 A/D converter (20)\n"
         "answer their own commands:\n"
         "  --inputs ROMCODE=HEX\n"
         "                      a switch's input levels, one byte, channel A or 0 in bit 0\n"
         "                      (default FF: every pin pulled high)\n"
         "  --memory ROMCODE=HEX\n"
         "                      a memory's first bytes (the rest reads FF)\n"
         "  --protect ROMCODE=PAGE\n"
         "                      a write-protected page (DS2431: 0-3; DS28EC20: 0-79, by\n"
         "                      blocks of 8)\n"
         "  --eprom-mode ROMCODE=PAGE\n"
         "                      a page in EPROM mode, where a copy only clears bits\n"
         "  --one-channel ROMCODE\n"
         "                      a DS2406 without channel B (its TO-92 package)\n"
         "  --counter ROMCODE=A,B\n"
         "                      the DS2423's counters A and B (default 0,0)\n"
         "  --voltage ROMCODE=VDD,VAD\n"
         "                      the DS2438's supply and A/D input, 0 to 10.23 V (default\n"
         "                      5,0); --temperature sets its temperature\n"
         "  --ad ROMCODE=A,B,C,D\n"
         "                      the DS2450's four inputs, 0 to 5.12 V (default 0)\n"
         "\n"
         "  --log FILE          log each chunk to FILE instead of stderr\n"
         "  --quiet             no log\n"
         "  --help              show this text\n";
}

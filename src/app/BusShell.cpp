/*
 * Carries out the shell's commands on the bus: search, watch, get, set, dump, write and name.
 * Results go to out, complaints go to err prefixed with the program's name, and each command
 * returns an exit status. A command that uses the bus opens the terminal with openPort, wraps it
 * in a PortAdapter with openAdapter, and then runs one operation (searchOnce, readOnce,
 * DeviceProperties or DeviceMemory) inside a try that turns port exceptions into kPortUnusable.
 * lastSeen_ is told the results of whole-bus searches per port, and it supplies the list a later
 * first search starts from. Values pass through shownValues() for the temperature unit, and
 * outputWritten checks each write.
 */
#include "BusShell.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <optional>
#include <stdexcept>

#include "BoundedFileRead.h"
#include "BusMaster.h"
#include "BusSearch.h"
#include "DeviceArgument.h"
#include "DeviceErrors.h"
#include "DeviceLink.h"
#include "DeviceJson.h"
#include "DeviceLog.h"
#include "DeviceWatcher.h"
#include "EComPort.h"
#include "FamilyTable.h"
#include "HexText.h"
#include "IniFile.h"
#include "IniFileException.h"
#include "KnownBusSearch.h"
#include "PortAdapter.h"
#include "PortFailureText.h"
#include "PortNames.h"
#include "StoppableSleep.h"
#include "TApplication.h"
#include "TComPort.h"
#include "Thermometers.h"
#include "WatchPace.h"

namespace {

// Why `path` cannot be a terminal, judged without opening it; empty when it may be one.
std::string notATerminalReason(const std::string& path) {
  struct stat status {};
  // stat follows symbolic links, so a link to a terminal passes. A missing path is reported with
  // the errno text.
  if (::stat(path.c_str(), &status) != 0)
    return std::string("no such terminal (") + std::strerror(errno) + ")";
  if (S_ISDIR(status.st_mode)) return "a folder, not a terminal";
  if (!S_ISCHR(status.st_mode)) return "not a terminal";
  return {};
}

std::string portShown(const std::string& portName) {
  const std::string path = devicePathForPort(portName);
  // When the device path differs from the name, both are shown, as the name followed by the path
  // in parentheses.
  return path == portName ? path : portName + " (" + path + ")";
}

// The reading column of `code` among `reading`'s: empty for a device that is no
// thermometer, "stopped" for one whose read a signal cut short.
std::string readingColumn(const BusReading& reading, const RomCode& code) {
  for (const DeviceReading& device : reading.readings)
    if (device.code == code) return DeviceReadingText(device);
  // "stopped" is given only to a thermometer family that has no reading because the read was cut
  // short.
  if (reading.outcome == BusReadOutcome::Stopped && IsThermometerFamily(code[0])) return "stopped";
  return {};
}

// The reading of `code` among `reading`'s, if it has one.
const DeviceReading* readingOf(const BusReading& reading, const RomCode& code) {
  for (const DeviceReading& device : reading.readings)
    if (device.code == code) return &device;
  return nullptr;
}

std::optional<std::string> nameIn(const std::map<RomCode, std::string>& names, const RomCode& code) {
  const auto named = names.find(code);
  if (named == names.end()) return std::nullopt;
  return named->second;
}

// The line left idle for a conversion or an EEPROM write, cut short by a stop request.
std::function<bool(std::chrono::microseconds)> idleWait(const std::function<bool()>& stopRequested) {
  return [stopRequested](std::chrono::microseconds time) {
    return SleepUnlessStopped(time, stopRequested);
  };
}

bool readFailed(const BusReading& reading) {
  // Only a held line and a missing echo count as a failed read; Stopped and NoThermometer do not.
  return reading.outcome == BusReadOutcome::LineHeldLow ||
         reading.outcome == BusReadOutcome::NoEcho;
}

}  // namespace

std::string FoundDeviceLine(const FoundDevice& device) {
  return RomCodeText(device.code) + '\t' + (device.crcCorrect ? "correct" : "wrong") + '\t' +
         FamilyName(device.code[0]);
}

BusShell::BusShell(std::ostream& out, std::ostream& err, std::string name, DeviceNames names)
    : out_(out), err_(err), name_(std::move(name)), names_(std::move(names)) {}

std::string BusShell::settingsPath() {
  const auto folder = std::filesystem::path(runningExecutablePath()).parent_path();
  return (folder / "Tessik.INI").string();
}

std::string BusShell::settingsPort() {
  // COM1 is the port when the settings file has no COMPort key.
  return TIniFile(settingsPath()).ReadString("Main", "COMPort", "COM1");
}

int BusShell::search(const std::string& portName, const StopRequest& stopRequested, bool read,
                     SearchScope scope, Output output, bool full) {
  TComPort port;
  if (!openPort(port, portName)) return kPortUnusable;
  const std::unique_ptr<PortAdapter> adapter = openAdapter(port, portName);
  if (!adapter) return kPortUnusable;
  SearchResult result;
  const bool wholeBus = scope.kind == SearchScope::Kind::All;
  try {
    // A full or scoped search gets an empty list and therefore walks the bus. Only whole-bus
    // results are recorded in lastSeen_, because a family search lists just part of the bus.
    const std::vector<RomCode> lastSeen = wholeBus && !full ? lastSeen_.firstSearchList(portName)
                                                            : std::vector<RomCode>{};
    result = searchOnce(*adapter, stopRequested, scope, lastSeen);
    if (wholeBus) lastSeen_.searched(portName, result);
  } catch (const EComPort& error) {
    complain(portName, PortFailureText(error));
    return kPortUnusable;
  }
  // The devices found are listed even when the read fails: they were on the bus.
  BusReading reading{BusReadOutcome::NoThermometer};
  std::string readFailure;
  if (read && result.outcome == SearchOutcome::Devices) {
    try {
      reading = readOnce(*adapter, result, stopRequested);
    } catch (const EComPort& error) {
      readFailure = PortFailureText(error);
    }
  }
  printFound(result, read ? &reading : nullptr, output);
  // A failure to write the output is checked before a read failure, and either one gives
  // kPortUnusable.
  if (!outputWritten()) return kPortUnusable;
  if (readFailed(reading)) readFailure = BusReadingSummaryText(reading);
  if (!readFailure.empty()) {
    complain(portName, readFailure);
    return kPortUnusable;
  }
  // A read stopped by a signal exits kNoDevice even though devices were found and listed.
  if (reading.outcome == BusReadOutcome::Stopped) return kNoDevice;
  switch (result.outcome) {
    case SearchOutcome::Devices:
      // For a family search that found nothing, the empty result is stated on err, and the exit is
      // kNoDevice.
      if (result.devices.empty() && scope.kind == SearchScope::Kind::Family)
        say("no device of family " + HexText(scope.family) + " on the bus");
      return result.devices.empty() ? kNoDevice : kDevicesFound;
    // The devices an unfinished search did find are already printed. The exit then depends only on
    // whether there were any.
    case SearchOutcome::Unfinished:
      err_ << name_ << ": " << SearchSummaryText(result) << '\n';
      return result.devices.empty() ? kNoDevice : kDevicesFound;
    case SearchOutcome::NoPresence:
    case SearchOutcome::ZerosUnsampled:
    case SearchOutcome::Stopped:
      err_ << name_ << ": " << SearchSummaryText(result) << '\n';
      return kNoDevice;
    case SearchOutcome::LineHeldLow:
    case SearchOutcome::NoEcho:
      complain(portName, SearchSummaryText(result));
      return kPortUnusable;
  }
  // This is reached only by an outcome value outside the cases above.
  return kPortUnusable;
}

// A line (or a JSON object) a device, with its reading when `reading` is given.
void BusShell::printFound(const SearchResult& result, const BusReading* reading, Output output) {
  // Names are fetched once for the whole listing rather than once per device.
  const auto names = names_.all();
  for (const FoundDevice& device : result.devices) {
    const auto name = nameIn(names, device.code);
    if (output == Output::Json) {
      const DeviceReading* deviceReading = reading ? readingOf(*reading, device.code) : nullptr;
      const auto values = deviceReading ? ReadingProperties(*deviceReading) : std::vector<PropertyValue>{};
      out_ << deviceJson(device.code, device.crcCorrect, name, values) << '\n';
      continue;
    }
    out_ << FoundDeviceLine(device);
    // The reading column passes through the unit's inText, so the text matches the unit in use.
    if (reading) out_ << '\t' << shownValues().unit().inText(readingColumn(*reading, device.code));
    if (name) out_ << '\t' << *name;
    out_ << '\n';
  }
}

int BusShell::watch(const std::string& portName, const StopRequest& stopRequested,
                    std::chrono::seconds readEvery, Output output) {
  TComPort port;
  if (!openPort(port, portName)) return kPortUnusable;
  const std::unique_ptr<PortAdapter> adapter = openAdapter(port, portName);
  if (!adapter) return kPortUnusable;
  DeviceWatcher watcher;
  WatchPace pace;
  // Holds the lasting outcome already told, so sayOnce tells it only when it begins.
  std::optional<SearchOutcome> said;  // a held line or unsampled zeros, said once until it ends
  std::optional<std::chrono::steady_clock::time_point> lastRead;
  try {
    // The first search starts from the list last seen on this port. After that, each search starts
    // from the bus the previous one found.
    std::vector<RomCode> knownBus = lastSeen_.firstSearchList(portName);
    // A device touched to the reader is told as soon as it is found, not at the search's end.
    const auto arrivals = [&](const std::vector<FoundDevice>& found) {
      for (const DeviceEvent& event : watcher.announce(found, std::chrono::system_clock::now()))
        printEvent(event, output);
      out_.flush();
    };
    while (!stopRequested()) {
      const auto started = std::chrono::steady_clock::now();
      pace.started();
      const SearchResult result = searchOnce(*adapter, stopRequested, {}, knownBus, arrivals);
      knownBus = KnownBus(result);
      lastSeen_.searched(portName, result);
      // A stop request during a search ends the loop, and the watch returns kWatchEnded.
      if (result.outcome == SearchOutcome::Stopped) break;
      // Only a missing echo ends the watch. A held line and unsampled zeros are told once by
      // sayOnce, and the watch goes on.
      if (result.outcome == SearchOutcome::NoEcho) {
        complain(portName, SearchSummaryText(result));
        return kPortUnusable;
      }
      sayOnce(portName, result, said);
      for (const DeviceEvent& event : watcher.update(result, std::chrono::system_clock::now()))
        printEvent(event, output);
      // A readEvery of 0 turns reading off. Time is measured between search starts, so with
      // readEvery of 10 s the first search reads (lastRead is still empty) and the next read comes
      // with the first search that starts 10 s or more later.
      const bool readDue = readEvery.count() > 0 && (!lastRead || started - *lastRead >= readEvery);
      if (readDue && result.outcome == SearchOutcome::Devices) {
        // lastRead is set before the read, so a read that fails still waits a full interval before
        // the next one.
        lastRead = started;
        const BusReading reading = readOnce(*adapter, result, stopRequested);
        for (const DeviceReading& device : reading.readings) {
          DeviceEvent event = ReadingEvent(std::chrono::system_clock::now(), device);
          printEvent(event, output);
          // Scripts get the alarm as an event of its own; the text log stays as it was.
          if (device.inAlarm && output == Output::Json) {
            event.kind = DeviceEventKind::Alarm;
            printEvent(event, output);
          }
        }
        if (reading.outcome == BusReadOutcome::NoEcho) {
          complain(portName, BusReadingSummaryText(reading));
          return kPortUnusable;
        }
      }
      // EPIPE means the reader went away, as with `| head -1`, and ends the watch quietly as
      // kWatchEnded.
      if (!outputWritten()) return errno == EPIPE ? kWatchEnded : kPortUnusable;
      // WatchPace decides the pause after each search, and a stop request cuts the pause short.
      SleepUnlessStopped(pace.pause(), stopRequested);
    }
  } catch (const EComPort& error) {
    complain(portName, PortFailureText(error));
    return kPortUnusable;
  }
  return kWatchEnded;
}

// The adapter chosen, set up; under auto the one found is said. Null when it cannot be
// used (said already).
std::unique_ptr<PortAdapter> BusShell::openAdapter(TComPort& port, const std::string& portName) {
  // The adapter's own messages are routed through complain, so they carry the port name.
  auto adapter = std::make_unique<PortAdapter>(port, adapter_.choice, adapter_.line,
                                               [this, portName](const std::string& text) { complain(portName, text); });
  try {
    // An open that returns false is reported with NoDs2480bText and yields null. A port exception
    // during open is reported with its own failure text.
    if (!adapter->open()) {
      say(NoDs2480bText(portShown(portName)));
      return nullptr;
    }
  } catch (const EComPort& error) {
    complain(portName, PortFailureText(error));
    return nullptr;
  }
  // Only under Auto is the adapter that was found told on err.
  if (adapter_.choice == AdapterChoice::Auto)
    complain(portName, adapter->ds2480b() ? "a DS2480B answered" : "no DS2480B answered: the passive adapter");
  return adapter;
}

bool BusShell::openPort(TComPort& port, const std::string& portName) {
  // The check runs before opening, so a folder or a plain file gets a short reason instead of an
  // open error.
  const std::string reason = notATerminalReason(devicePathForPort(portName));
  if (!reason.empty()) {
    complain(portName, reason);
    return false;
  }
  port.SetPort(portName);
  try {
    port.Open();
  } catch (const EComPort& error) {
    const int code = port.LastOpenError();
    // LastOpenError gives the errno of the failed open. ENOTTY is worded as "not a terminal".
    complain(portName, std::string(error.what()) + ": " +
                           (code == ENOTTY ? "not a terminal" : std::strerror(code)));
    return false;
  }
  return true;
}

// Text that setName rejects gives kMisuse. A failure to write the settings file gives
// kPortUnusable.
int BusShell::name(const std::string& device, const std::string& text) {
  const std::optional<RomCode> code = deviceCode(device);
  if (!code) return kMisuse;
  try {
    names_.setName(*code, text);
  } catch (const std::invalid_argument& problem) {
    say(problem.what());
    return kMisuse;
  } catch (const EIniFileException& error) {
    say(error.what());
    return kPortUnusable;
  }
  return kDone;
}

int BusShell::get(const std::string& portName, const StopRequest& stopRequested,
                  const std::string& device, const std::vector<std::string>& properties,
                  Output output) {
  const std::optional<RomCode> code = deviceCode(device);
  if (!code) return kMisuse;
  // The properties are checked against the device's family before any port is opened, so misuse
  // fails without touching the bus.
  if (const std::string problem = DeviceProperties::problemReading((*code)[0], properties);
      !problem.empty()) {
    say(problem);
    return kMisuse;
  }
  const auto got = onProperties(portName, stopRequested,
                                [&](DeviceProperties& device) { return device.get(*code, properties); });
  if (!got) return kPortUnusable;
  const PropertiesResult& result = *got;
  // Any outcome other than Done is worded and mapped to an exit status by deviceEnded.
  if (result.outcome != DeviceOutcome::Done) return deviceEnded(portName, *code, result.outcome);
  if (output == Output::Json) {
    out_ << deviceJson(*code, RomCodeCrcCorrect(*code), names_.nameOf(*code), result.values) << '\n';
  } else {
    for (const PropertyValue& value : shownValues().shown((*code)[0], result.values)) out_ << value.text << '\n';
  }
  if (!outputWritten()) return kPortUnusable;
  // Values are printed first. Each value that could not be read is then named on err, and any such
  // value makes the exit kNoDevice.
  bool allRead = true;
  for (const PropertyValue& value : shownValues().shown((*code)[0], result.values)) {
    if (value.ok()) continue;
    say(RomCodeText(*code) + ": " + value.name + ": " + value.error);
    allRead = false;
  }
  return allRead ? kDone : kNoDevice;
}

int BusShell::set(const std::string& portName, const StopRequest& stopRequested,
                  const std::string& device, std::vector<PropertySetting> settings) {
  const std::optional<RomCode> code = deviceCode(device);
  if (!code) return kMisuse;
  // The settings are checked first through the shown unit and then against the family, both before
  // the port is opened. Either failure gives kMisuse without using the bus.
  if (const std::string problem = shownValues().takeSettings((*code)[0], settings); !problem.empty()) {
    say(problem);
    return kMisuse;
  }
  if (const std::string problem = DeviceProperties::problemWriting((*code)[0], settings);
      !problem.empty()) {
    say(shownValues().unit().inText(problem));
    return kMisuse;
  }
  const auto set = onProperties(portName, stopRequested,
                                [&](DeviceProperties& device) { return device.set(*code, settings); });
  if (!set) return kPortUnusable;
  const PropertiesResult& result = *set;
  const std::string problem = shownValues().unit().inText(result.problem);
  // A refusal by the device is treated as misuse and given with the device's own words.
  if (result.outcome == DeviceOutcome::Refused) {
    say(RomCodeText(*code) + ": " + problem);
    return kMisuse;
  }
  // A family's own words for what did not take or broke, where it has them.
  if (!problem.empty() && result.outcome != DeviceOutcome::Done) {
    say(RomCodeText(*code) + ": " + problem);
    return result.outcome == DeviceOutcome::DidNotTake ? kWriteNotTaken : kNoDevice;
  }
  return deviceEnded(portName, *code, result.outcome);
}

// nullopt means the port or adapter could not be used, and the reason has already been said.
std::optional<PropertiesResult> BusShell::onProperties(
    const std::string& portName, const StopRequest& stopRequested,
    const std::function<PropertiesResult(DeviceProperties&)>& operation) {
  TComPort port;
  if (!openPort(port, portName)) return std::nullopt;
  const std::unique_ptr<PortAdapter> adapter = openAdapter(port, portName);
  if (!adapter) return std::nullopt;
  try {
    DeviceProperties device(adapter->master(), idleWait(stopRequested), stopRequested);
    return operation(device);
  } catch (const EComPort& error) {
    complain(portName, PortFailureText(error));
    return std::nullopt;
  }
}

int BusShell::dump(const std::string& portName, const StopRequest& stopRequested, const std::string& device) {
  const std::optional<RomCode> code = deviceCode(device);
  if (!code) return kMisuse;
  Bytes memory;
  const int status = onMemory(portName, stopRequested, *code, MemoryUse::Read, [&](DeviceMemory& deviceMemory) {
    memory = ReadTwice([&] { return deviceMemory.read(); });
  });
  if (status != kDone) return status;
  // The memory goes to out as raw bytes, with no newline or formatting.
  out_.write(reinterpret_cast<const char*>(memory.data()), static_cast<std::streamsize>(memory.size()));
  return outputWritten() ? kDone : kPortUnusable;
}

int BusShell::write(const std::string& portName, const StopRequest& stopRequested, const std::string& device,
                    size_t offset, const std::string& file) {
  const std::optional<RomCode> code = deviceCode(device);
  if (!code) return kMisuse;
  const MemoryLayout* layout = FindMemoryLayout((*code)[0]);
  if (!layout) return noMemory(*code);
  // Never more than fits: /dev/zero or a huge file is refused, not read to the end.
  const BoundedFileRead read = ReadFileUpTo(file, layout->size);
  std::string problem = read.problem.empty() ? "" : file + ": " + read.problem;
  // The checks run in order (read problem, empty file, too large, offset and length for the
  // layout), and only the first problem found is said.
  if (problem.empty() && read.bytes.empty()) problem = file + ": nothing to write (the file is empty)";
  if (problem.empty() && read.overLimit)
    problem = RomCodeText(*code) + ": " + file + " holds more than the " + std::to_string(layout->size) +
              "-byte memory";
  if (problem.empty()) {
    const std::string refused = DeviceMemory::problemWith(*layout, offset, read.bytes.size());
    if (!refused.empty()) problem = RomCodeText(*code) + ": " + refused;
  }
  if (!problem.empty()) {
    say(problem);
    return kMisuse;
  }
  size_t written = 0;
  const int status = onMemory(portName, stopRequested, *code, MemoryUse::Write, [&](DeviceMemory& memory) {
    try {
      memory.write(offset, read.bytes);
    } catch (...) {
      // The count of bytes written is taken before the exception goes on to onMemory, so a partial
      // write can still be reported.
      written = memory.bytesWritten();
      throw;
    }
  });
  // kMisuse means the device refused before anything was written, so no partial count is given.
  if (status != kDone && status != kMisuse) sayWritten(*code, offset, written, read.bytes.size());
  return status;
}

// After a write that failed: how much of it the device holds, from the offset on.
void BusShell::sayWritten(const RomCode& code, size_t offset, size_t written, size_t asked) {
  // If every byte was copied, the failure lay elsewhere, and its message has already been given.
  if (written >= asked) return;  // all copied, but it read back different: said already
  if (written == 0) {
    say(RomCodeText(code) + ": nothing was written");
    return;
  }
  // For example, offset 16 with 8 of 32 bytes written gives "8 of the 32 bytes were written, at
  // offsets 16 to 23".
  say(RomCodeText(code) + ": " + std::to_string(written) + " of the " + std::to_string(asked) +
      " bytes were written, at offsets " + std::to_string(offset) + " to " + std::to_string(offset + written - 1));
}

int BusShell::onMemory(const std::string& portName, const StopRequest& stopRequested, const RomCode& code, MemoryUse use,
                       const std::function<void(DeviceMemory&)>& operation) {
  const MemoryLayout* layout = FindMemoryLayout(code[0]);
  // A family without a memory layout gives kMisuse before the port is opened.
  if (!layout) return noMemory(code);
  TComPort port;
  if (!openPort(port, portName)) return kPortUnusable;
  const std::unique_ptr<PortAdapter> adapter = openAdapter(port, portName);
  if (!adapter) return kPortUnusable;
  try {
    // Addressing the device by its code, the link and the memory view are built in that order.
    // Each one wraps the one before, and all live only for this operation.
    AddressedDevice addressed(adapter->master(), code, idleWait(stopRequested), stopRequested);
    DeviceLink link(addressed);
    DeviceMemory memory(link, *layout);
    operation(memory);
  } catch (const EComPort& error) {
    complain(portName, PortFailureText(error));
    return kPortUnusable;
  } catch (const DeviceStepFailed& failed) {
    return deviceEnded(portName, code, failed.outcome);
  } catch (const RequestRefusedError& refused) {
    say(RomCodeText(code) + ": " + refused.what());
    return kMisuse;
  } catch (const WriteNotTakenError& notTaken) {
    say(RomCodeText(code) + ": " + notTaken.what());
    return kWriteNotTaken;
  } catch (const DeviceAnswerError& broken) {
    // Read twice broken is a value not read; a write it broke could not be done.
    say(RomCodeText(code) + ": " + broken.what());
    // A broken answer counts as kWriteNotTaken for a write and as kNoDevice for a read.
    return use == MemoryUse::Write ? kWriteNotTaken : kNoDevice;
  }
  return kDone;
}

int BusShell::noMemory(const RomCode& code) {
  say(RomCodeText(code) + ": family " + HexText(code[0]) + " has no memory here");
  return kMisuse;
}

std::optional<RomCode> BusShell::deviceCode(const std::string& device) {
  const DeviceArgument argument = ParseDeviceArgument(device, names_);
  if (!argument.code) say(argument.problem);
  return argument.code;
}

// The exit status of a device's operation, and its words on standard error.
int BusShell::deviceEnded(const std::string& portName, const RomCode& code, DeviceOutcome outcome) {
  switch (outcome) {
    case DeviceOutcome::Done: return kDone;
    case DeviceOutcome::LineHeldLow:
    case DeviceOutcome::NoEcho:
      complain(portName, DeviceOutcomeText(outcome));
      return kPortUnusable;
    case DeviceOutcome::DidNotTake:
      say(RomCodeText(code) + ": " + DeviceOutcomeText(outcome));
      return kWriteNotTaken;
    case DeviceOutcome::Refused: return kMisuse;
    case DeviceOutcome::NotOnBus:
    case DeviceOutcome::CrcWrong:
    // NotOnBus, CrcWrong and Stopped fall through to the generic message and kNoDevice.
    case DeviceOutcome::Stopped: break;
  }
  say(RomCodeText(code) + ": " + DeviceOutcomeText(outcome));
  return kNoDevice;
}

void BusShell::printEvent(const DeviceEvent& event, Output output) {
  const auto name = names_.nameOf(event.code);
  const TemperatureValues shown = shownValues();
  if (output == Output::Text) {
    out_ << DeviceLogLine(event, name.value_or(""), shown.unit()) << '\n';
    return;
  }
  DeviceEvent printed = event;
  // For JSON, the values are converted to the shown unit. Text lines get the unit through
  // DeviceLogLine instead.
  printed.values = shown.shown(event.code[0], event.values);
  // The unit is named in JSON only when units_ is set.
  const std::optional<std::string> unit = units_ ? std::optional(units_->symbol()) : std::nullopt;
  out_ << EventJsonLine(printed, name, unit) << '\n';
}

// The values in the unit asked for, which the object then names.
std::string BusShell::deviceJson(const RomCode& code, bool crcCorrect, const std::optional<std::string>& name,
                                 const std::vector<PropertyValue>& values) const {
  const std::optional<std::string> unit = units_ ? std::optional(units_->symbol()) : std::nullopt;
  return DeviceJsonLine(code, crcCorrect, name, shownValues().shown(code[0], values), unit);
}

// One bus operation on the adapter (the passive one's exchange puts the port's rate back
// when the next begins or the adapter goes).
SearchResult BusShell::searchOnce(PortAdapter& adapter, const StopRequest& stopRequested,
                                  SearchScope scope, const std::vector<RomCode>& knownBus,
                                  const KnownBusSearch::NewDevices& newDevices) {
  BusMaster& master = adapter.master();
  // A known list leads to KnownBusSearch over those devices. An empty list leads to a full
  // BusSearch within the scope.
  if (!knownBus.empty()) return KnownBusSearch(master, stopRequested, newDevices).run(knownBus);
  return BusSearch(master, idleWait(stopRequested), stopRequested).run(scope);
}

BusReading BusShell::readOnce(PortAdapter& adapter, const SearchResult& search,
                             const StopRequest& stopRequested) {
  return ThermometerReader(adapter.master(), idleWait(stopRequested), stopRequested).readAll(FoundCodes(search));
}

// A line held low and a device too quick for the sample point are told when they begin,
// not at every search while they last.
void BusShell::sayOnce(const std::string& portName, const SearchResult& result,
                       std::optional<SearchOutcome>& said) {
  const SearchOutcome outcome = result.outcome;
  const bool lasting = outcome == SearchOutcome::LineHeldLow || outcome == SearchOutcome::ZerosUnsampled;
  // A lasting outcome is told only when it differs from the one already told. Any other outcome
  // resets said, so held low, held low, devices, held low is told twice.
  if (lasting && said != outcome) {
    if (outcome == SearchOutcome::LineHeldLow) complain(portName, SearchSummaryText(result));
    else err_ << name_ << ": " << SearchSummaryText(result) << '\n';
  }
  said = lasting ? std::optional(outcome) : std::nullopt;
}

// False when the lines cannot be written; said on `err` unless the reader went away
// (`| head -1`), which ends a watch quietly.
bool BusShell::outputWritten() {
  // errno is cleared so that a failure which sets no errno is worded as "write error". It is set
  // again before returning so that watch can test for EPIPE.
  errno = 0;
  out_.flush();
  if (out_) return true;
  const int error = errno;
  if (error != EPIPE)
    err_ << name_ << ": cannot write the output: "
         << (error ? std::strerror(error) : "write error") << '\n';
  errno = error;
  return false;
}

void BusShell::complain(const std::string& portName, const std::string& message) {
  // complain names the port; say gives the message alone after the program name.
  err_ << name_ << ": " << portShown(portName) << ": " << message << '\n';
}

void BusShell::say(const std::string& message) { err_ << name_ << ": " << message << '\n'; }

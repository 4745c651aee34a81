#pragma once
// The shell modes: the bus searched once (--search) or watched (--watch), a device's
// properties got (--get) or set (--set) and its memory dumped (--dump) or written
// (--write) on the port named, and a device named (--name),
// with the lines and exit statuses a script can use. No display, and no settings written
// but the names; the port is opened through the serial component, so it holds the same
// lock file and refuses a port in use as the window does.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AdapterChoice.h"
#include "DeviceMemory.h"
#include "DeviceNames.h"
#include "DeviceProperties.h"
#include "DeviceWatcher.h"
#include "KnownBusSearch.h"
#include "LastSeenBus.h"
#include "RomSearch.h"
#include "TemperatureValues.h"
#include "ThermometerReader.h"

class PortAdapter;
class TComPort;

class BusShell {
 public:
  // Exit statuses.
  static constexpr int kDevicesFound = 0;
  static constexpr int kWatchEnded = 0;
  static constexpr int kDone = 0;
  static constexpr int kNoDevice = 1;  // also a device not on the bus, a value not read
  static constexpr int kMisuse = 2;    // an unknown device, a property or value it cannot take
  // Also a bus that cannot be searched, output not written, names not saved.
  static constexpr int kPortUnusable = 3;
  static constexpr int kWriteNotTaken = 4;

  using StopRequest = std::function<bool()>;

  // What --search and --watch print: text lines, or JSON Lines.
  enum class Output { Text, Json };

  // `name` starts every line on `err`; `names` are the devices' names.
  BusShell(std::ostream& out, std::ostream& err, std::string name, DeviceNames names);

  // The adapter on the port, and a DS2480B's line; by default the passive adapter.
  void useAdapter(const AdapterSettings& settings) { adapter_ = settings; }
  // The unit of the temperatures printed and given (--units); empty: °C, and the JSON
  // without a unit, as before there was a choice.
  void useUnits(std::optional<TemperatureUnit> units) { units_ = units; }

  // Tessik.INI beside the running executable, and its [Main] COMPort (default COM1).
  static std::string settingsPath();
  static std::string settingsPort();

  // One line per device of `scope`, in the order found, a named device's ending with a tab
  // and its name. A stop request ends it early with kNoDevice, after the devices found so
  // far. With `read` the thermometers are read and every line gets a fourth column, the
  // reading (empty for other devices); a port that fails during the read still lets the
  // devices found be listed. A search of the whole bus verifies the bus last seen on the
  // port (LastSeenBus), unless `full`, and is kept for the next run.
  int search(const std::string& portName, const StopRequest& stopRequested, bool read = false,
             SearchScope scope = {}, Output output = Output::Text, bool full = false);

  // Searches again as soon as the last search ended, at the pace WatchPace allows, and
  // prints a log line per arrival and departure until the stop request says so or the
  // lines can no longer be written. The first search verifies the bus last seen on the
  // port. A `readEvery` above zero reads the thermometers that often and prints a line
  // per reading (and in JSON an alarm event for each reading that set the device's alarm
  // flag).
  int watch(const std::string& portName, const StopRequest& stopRequested,
            std::chrono::seconds readEvery = std::chrono::seconds(0), Output output = Output::Text);

  // Names the device (a code or a name) `text`; an empty text removes its name.
  int name(const std::string& device, const std::string& text);

  // Prints the properties' values, one a line in the order asked (or one JSON object).
  int get(const std::string& portName, const StopRequest& stopRequested, const std::string& device,
          const std::vector<std::string>& properties, Output output = Output::Text);

  // Sets the properties in one write; kWriteNotTaken when the read-back differs.
  int set(const std::string& portName, const StopRequest& stopRequested, const std::string& device,
          std::vector<PropertySetting> settings);

  // Writes the device's whole data memory, raw, to `out`.
  int dump(const std::string& portName, const StopRequest& stopRequested, const std::string& device);

  // Writes `file`'s bytes at `offset` and reads them back: kMisuse for a file that cannot
  // be read, is empty or larger than the memory, past the end, for an EPROM or into a
  // write-protected page, before anything is written; kWriteNotTaken when the read-back
  // differs or the device's answers broke the write. A write that did not end says how
  // many bytes it wrote.
  int write(const std::string& portName, const StopRequest& stopRequested, const std::string& device,
            size_t offset, const std::string& file);

  // Opens the port as every mode that uses the bus does; false when it cannot (said).
  bool openPort(TComPort& port, const std::string& portName);

 private:
  enum class MemoryUse { Read, Write };

  // The memory operation on the device, with each way it can end as an exit status.
  int onMemory(const std::string& portName, const StopRequest& stopRequested, const RomCode& code, MemoryUse use,
               const std::function<void(DeviceMemory&)>& operation);
  // The --get or --set on the open port; nullopt when the port failed (said already).
  std::optional<PropertiesResult> onProperties(const std::string& portName, const StopRequest& stopRequested,
                                               const std::function<PropertiesResult(DeviceProperties&)>& operation);

  int noMemory(const RomCode& code);
  void sayWritten(const RomCode& code, size_t offset, size_t written, size_t asked);
  std::unique_ptr<PortAdapter> openAdapter(TComPort& port, const std::string& portName);
  // With devices expected on the whole bus (found by the search before, or last seen on
  // the port), a verification of them (KnownBusSearch), telling `newDevices` of those
  // found on branches it did not expect.
  SearchResult searchOnce(PortAdapter& adapter, const StopRequest& stopRequested, SearchScope scope = {},
                          const std::vector<RomCode>& knownBus = {},
                          const KnownBusSearch::NewDevices& newDevices = {});
  BusReading readOnce(PortAdapter& adapter, const SearchResult& search,
                      const StopRequest& stopRequested);
  void printFound(const SearchResult& result, const BusReading* reading, Output output);
  std::optional<RomCode> deviceCode(const std::string& device);
  int deviceEnded(const std::string& portName, const RomCode& code, DeviceOutcome outcome);
  void printEvent(const DeviceEvent& event, Output output);
  std::string deviceJson(const RomCode& code, bool crcCorrect, const std::optional<std::string>& name,
                         const std::vector<PropertyValue>& values) const;
  TemperatureValues shownValues() const { return TemperatureValues(units_.value_or(TemperatureUnit())); }
  void sayOnce(const std::string& portName, const SearchResult& result,
               std::optional<SearchOutcome>& said);
  bool outputWritten();
  void complain(const std::string& portName, const std::string& message);
  void say(const std::string& message);

  std::ostream& out_;
  std::ostream& err_;
  std::string name_;
  DeviceNames names_;
  LastSeenBus lastSeen_ = LastSeenBus::inUserCache();
  AdapterSettings adapter_;
  std::optional<TemperatureUnit> units_;
};

// "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer".
std::string FoundDeviceLine(const FoundDevice& device);

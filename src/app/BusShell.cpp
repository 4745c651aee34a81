#include "BusShell.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <thread>

#include "BusMaster.h"
#include "ComPortExchange.h"
#include "DeviceLog.h"
#include "DeviceWatcher.h"
#include "EComPort.h"
#include "FamilyTable.h"
#include "IniFile.h"
#include "PortNames.h"
#include "TApplication.h"
#include "TComPort.h"

namespace {

// Why `path` cannot be a terminal, judged without opening it; empty when it may be one.
std::string notATerminalReason(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return std::string("no such terminal (") + std::strerror(errno) + ")";
  if (S_ISDIR(status.st_mode)) return "a folder, not a terminal";
  if (!S_ISCHR(status.st_mode)) return "not a terminal";
  return {};
}

std::string portShown(const std::string& portName) {
  const std::string path = devicePathForPort(portName);
  return path == portName ? path : portName + " (" + path + ")";
}

// Waits until `deadline`, ending early on a stop request.
void waitUntil(std::chrono::steady_clock::time_point deadline,
               const BusShell::StopRequest& stopRequested) {
  using namespace std::chrono_literals;
  while (!stopRequested()) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= 0ms) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, 10ms));
  }
}

}  // namespace

std::string FoundDeviceLine(const FoundDevice& device) {
  return RomCodeText(device.code) + '\t' + (device.crcCorrect ? "correct" : "wrong") + '\t' +
         FamilyName(device.code[0]);
}

BusShell::BusShell(std::ostream& out, std::ostream& err, std::string name)
    : out_(out), err_(err), name_(std::move(name)) {}

std::string BusShell::settingsPort() {
  const auto folder = std::filesystem::path(runningExecutablePath()).parent_path();
  return TIniFile((folder / "Tessik.INI").string()).ReadString("Main", "COMPort", "COM1");
}

int BusShell::search(const std::string& portName, const StopRequest& stopRequested) {
  TComPort port;
  if (!openPort(port, portName)) return kPortUnusable;
  try {
    const SearchResult result = searchOnce(port, stopRequested);
    for (const FoundDevice& device : result.devices) out_ << FoundDeviceLine(device) << '\n';
    out_.flush();
    switch (result.outcome) {
      case SearchOutcome::Devices:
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
  } catch (const EComPort& error) {
    complain(portName, error.what());
  }
  return kPortUnusable;
}

int BusShell::watch(const std::string& portName, const StopRequest& stopRequested,
                    std::chrono::milliseconds period) {
  TComPort port;
  if (!openPort(port, portName)) return kPortUnusable;
  DeviceWatcher watcher;
  bool lineHeldLow = false;  // said once until the line recovers
  try {
    while (!stopRequested()) {
      const auto started = std::chrono::steady_clock::now();
      const SearchResult result = searchOnce(port, stopRequested);
      if (result.outcome == SearchOutcome::Stopped) break;
      if (result.outcome == SearchOutcome::NoEcho) {
        complain(portName, SearchSummaryText(result));
        return kPortUnusable;
      }
      const bool heldLow = result.outcome == SearchOutcome::LineHeldLow;
      if (heldLow && !lineHeldLow) complain(portName, SearchSummaryText(result));
      lineHeldLow = heldLow;
      for (const DeviceEvent& event : watcher.update(result, std::chrono::system_clock::now()))
        out_ << DeviceLogLine(event) << '\n';
      out_.flush();
      if (!out_) break;  // nobody reads the lines any more
      waitUntil(started + period, stopRequested);
    }
  } catch (const EComPort& error) {
    complain(portName, error.what());
    return kPortUnusable;
  }
  return kWatchEnded;
}

bool BusShell::openPort(TComPort& port, const std::string& portName) {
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
    complain(portName, std::string(error.what()) + ": " +
                           (code == ENOTTY ? "not a terminal" : std::strerror(code)));
    return false;
  }
  return true;
}

// One bus operation: the exchange puts the port's rate back when it ends.
SearchResult BusShell::searchOnce(TComPort& port, const StopRequest& stopRequested) {
  ComPortExchange exchange(port);
  BusMaster master(exchange);
  return RomSearch(master, stopRequested).run();
}

void BusShell::complain(const std::string& portName, const std::string& message) {
  err_ << name_ << ": " << portShown(portName) << ": " << message << '\n';
}

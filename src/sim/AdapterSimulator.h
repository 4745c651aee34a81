#pragma once
// A passive 1-Wire adapter with its bus, standing behind a pseudo-terminal.
// The tool under test opens terminalPath() as its serial port; a background thread
// answers every chunk it writes according to the line settings in force at that moment.
//
// The simulator keeps a terminal-side descriptor of its own open, so the port can be
// opened and closed any number of times without the master seeing a hang-up.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ExchangeRecord.h"
#include "SimulatorConfig.h"

class ChunkResponder;

class AdapterSimulator {
 public:
  explicit AdapterSimulator(SimulatorConfig config = {});
  ~AdapterSimulator();
  AdapterSimulator(const AdapterSimulator&) = delete;
  AdapterSimulator& operator=(const AdapterSimulator&) = delete;

  // Opens the pseudo-terminal, places the link and starts answering.
  // Throws std::system_error on failure; does nothing if already running.
  void start();
  // Stops answering, closes the pseudo-terminal and removes the link. Safe to call twice.
  void stop();

  bool running() const;
  bool vanished() const;
  // Path of the terminal side ("/dev/pts/N"); empty before start().
  std::string terminalPath() const;

  std::vector<ExchangeRecord> records() const;
  void clearRecords();
  // Waits until at least `count` records exist; false on timeout.
  bool waitForRecords(size_t count, std::chrono::milliseconds timeout) const;

  // Take effect from the next chunk; may be called while running. Devices that stay keep
  // their state (a search in progress carries on), new ones wait for a reset.
  void setDevices(const std::vector<RomCode>& devices);
  void setFaults(const FaultModes& faults);
  // From the next chunk, for the devices on the bus too: a thermometer measures the new
  // temperature at its next conversion.
  void setProfile(const BusProfile& profile);

 private:
  void openTerminal();
  void placeLink();
  void removeLink();
  void closeTerminal();
  void watchClients();
  void followClients();
  void run();
  std::chrono::steady_clock::time_point now() const;
  void handleChunk(const uint8_t* data, size_t size);
  void awaitLatency(std::chrono::steady_clock::time_point arrival);
  void sendEcho(std::vector<uint8_t>& echo);
  void vanish();
  void log(const std::string& line);

  SimulatorConfig config_;
  int masterFd_ = -1;
  int ownSlaveFd_ = -1;
  int wakeReadFd_ = -1;
  int wakeWriteFd_ = -1;
  int clientWatchFd_ = -1;
  int clients_ = 0;  // the port's open descriptors but ours
  std::string terminalPath_;
  bool linkPlaced_ = false;
  std::unique_ptr<ChunkResponder> responder_;  // used by the thread only
  std::thread thread_;
  std::atomic<bool> stopping_ = false;

  mutable std::mutex mutex_;
  mutable std::condition_variable recordsChanged_;
  std::vector<ExchangeRecord> records_;
  bool running_ = false;
  bool vanished_ = false;
  bool devicesChanged_ = false;
  bool faultsChanged_ = false;
  bool profileChanged_ = false;
  size_t totalReceived_ = 0;
};

#pragma once
// Records what the serial component asks of the system, and fails on request.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SerialDevice.h"

struct FakeDeviceState {
  bool open = false;
  std::string openedPath;
  std::vector<LineConfig> configs;  // every configure call, in order
  bool dtr = true;                  // Linux raises both lines on open
  bool rts = true;
  int lineCalls = 0;
  int modemLineError = 0;  // returned by setModemLine when set
  int openError = 0;
  int configureError = 0;
  int purgeError = 0;  // EIO: the device has vanished
  int opens = 0;       // successful opens
  int transferError = 0;           // returned by write, count, read and wait when set
  size_t writtenBeforeError = 0;   // what a failing write still sent
  std::string writtenBytes;        // everything written, in order
  bool inputReady = false;         // what a wait for input finds (at once)
};

class FakeSerialDevice : public SerialDevice {
public:
  explicit FakeSerialDevice(std::shared_ptr<FakeDeviceState> state) : state_(std::move(state)) {}

  int open(const std::string& path) override {
    if (state_->openError) return state_->openError;
    state_->open = true;
    ++state_->opens;
    state_->openedPath = path;
    state_->dtr = state_->rts = true;
    return 0;
  }
  void close() override { state_->open = false; }
  int configure(const LineConfig& config) override {
    if (state_->configureError) return state_->configureError;
    state_->configs.push_back(config);
    return 0;
  }
  int setModemLine(ModemLine line, bool on) override {
    ++state_->lineCalls;
    if (state_->modemLineError) return state_->modemLineError;
    (line == ModemLine::DTR ? state_->dtr : state_->rts) = on;
    return 0;
  }
  int purge(bool, bool) override { return state_->purgeError; }
  int write(const std::string& bytes, std::chrono::milliseconds, size_t& written) override {
    written = state_->transferError ? std::min(state_->writtenBeforeError, bytes.size()) : bytes.size();
    state_->writtenBytes += bytes.substr(0, written);
    return state_->transferError;
  }
  int bytesWaiting(int& count) override {
    count = 0;
    return state_->transferError;
  }
  int read(size_t, std::string& bytes) override {
    bytes.clear();
    return state_->transferError;
  }
  int waitReadable(std::chrono::milliseconds, bool& ready) override {
    ready = !state_->transferError && state_->inputReady;
    return state_->transferError;
  }

private:
  std::shared_ptr<FakeDeviceState> state_;
};

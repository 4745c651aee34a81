#pragma once
// A command port on the simulated DS2480B and its bus, without a pseudo-terminal: what
// is written reaches the chip at once and its replies wait to be read. A break resets
// the chip, as on a real one. The bus's clock moves by idleFor, so a conversion waited
// for has run when the next bytes arrive.

#include <chrono>
#include <string>
#include <vector>

#include "ChunkResponder.h"
#include "CommandPort.h"

class SimulatedChipPort : public CommandPort {
 public:
  explicit SimulatedChipPort(const std::vector<RomCode>& devices, const BusProfile& profile = {},
                             const FaultModes& faults = {})
      : responder_(devices, faults, std::chrono::milliseconds(20), profile, SimulatedAdapter::Ds2480b) {}

  void sendBreak() override {
    ++breaks;
    responder_.powerOn();
  }
  void discardInput() override { waiting_.clear(); }
  void write(const std::string& bytes) override {
    writes.push_back(bytes);
    const std::vector<uint8_t> sent(bytes.begin(), bytes.end());
    now_ += std::chrono::microseconds(1);  // every write arrives after the one before
    const ChunkResponse response = responder_.respond(sent, UartFrame{9600}, now_);
    waiting_.append(response.echo.begin(), response.echo.end());
    if (dropReplies > 0) {
      const size_t dropped = std::min(dropReplies, waiting_.size());
      waiting_.erase(waiting_.size() - dropped);
      dropReplies -= dropped;
    }
  }
  std::string read(size_t count, std::chrono::milliseconds) override {
    const std::string taken = waiting_.substr(0, count);
    waiting_.erase(0, taken.size());
    return taken;
  }

  void idleFor(std::chrono::microseconds time) { now_ += time; }
  const BusLine& bus() const { return responder_.bus(); }

  int breaks = 0;
  std::vector<std::string> writes;
  size_t dropReplies = 0;  // the last replies of the next writes are lost, this many

 private:
  ChunkResponder responder_;
  ChunkResponder::Clock::time_point now_{};
  std::string waiting_;
};

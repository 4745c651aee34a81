#pragma once
// A command port over the serial component, for an adapter that answers commands (the
// DS2480B): the port at 9600 bit/s while it is held, the rate it had put back after.
// Writes are drained, never flushed (see CommandPort). Port failures raise EComPort.

#include "CommandPort.h"
#include "ComSettings.h"

class TComPort;

class ComPortCommands : public CommandPort {
 public:
  // Held from the start.
  explicit ComPortCommands(TComPort& port);
  ~ComPortCommands() override;
  ComPortCommands(const ComPortCommands&) = delete;
  ComPortCommands& operator=(const ComPortCommands&) = delete;

  // Between runs the port is the user's, at the rate its settings give; the chip keeps
  // its state meanwhile.
  void holdRate();
  void releaseRate();

  void sendBreak() override;
  void discardInput() override;
  void write(const std::string& bytes) override;
  std::string read(size_t count, std::chrono::milliseconds timeout) override;

 private:
  TComPort& port_;
  TBaudRate rateBefore_;
  bool held_ = false;
};

#include "ComPortCommands.h"

#include "TComPort.h"

ComPortCommands::ComPortCommands(TComPort& port) : port_(port), rateBefore_(port.BaudRate()) { holdRate(); }

// A failure here would hide the one that ended the session; the port's next use tells it.
ComPortCommands::~ComPortCommands() {
  try {
    releaseRate();
  } catch (...) {
  }
}

void ComPortCommands::holdRate() {
  if (held_) return;
  rateBefore_ = port_.BaudRate();
  port_.SetBaudRate(TBaudRate::br9600);
  held_ = true;
}

void ComPortCommands::releaseRate() {
  if (!held_) return;
  held_ = false;
  port_.SetBaudRate(rateBefore_);
}

void ComPortCommands::sendBreak() { port_.SendBreak(); }

void ComPortCommands::discardInput() { port_.ClearBuffer(true, false); }

void ComPortCommands::write(const std::string& bytes) {
  port_.WriteStr(bytes);
  port_.Drain();
}

std::string ComPortCommands::read(size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string bytes;
  while (bytes.size() < count) {
    bytes += port_.ReadStr(static_cast<int>(count - bytes.size()));
    if (bytes.size() >= count) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !port_.WaitForInput(left)) break;
  }
  return bytes;
}

#pragma once
// The seam between an adapter that answers commands of its own (the DS2480B) and its
// serial port, at the port's one rate. Port failures throw the implementation's own
// exception.

#include <chrono>
#include <cstddef>
#include <string>

class CommandPort {
 public:
  virtual ~CommandPort() = default;

  // A break on the line: the chip's own reset.
  virtual void sendBreak() = 0;
  // Bytes that arrived unasked are dropped. Never the output: a command still on its way
  // (one without a reply) would be lost, and the chip would take what follows wrongly.
  virtual void discardInput() = 0;
  // Writes `bytes` and waits until they have left the port.
  virtual void write(const std::string& bytes) = 0;
  // Waits, until `timeout` has passed at the latest, for `count` bytes; returns those
  // that came.
  virtual std::string read(size_t count, std::chrono::milliseconds timeout) = 0;
};

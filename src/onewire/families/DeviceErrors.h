#pragma once
// What can go wrong in a family's own commands beyond what AddressedDevice reports (not
// on the bus, line held low, no echo, stopped), each with its text for the user.

#include <stdexcept>
#include <string>

// An answer that breaks the device's protocol: a bad complement, a wrong CRC, a missing
// confirmation byte. Never taken as a value.
class DeviceAnswerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A request the device cannot carry out (past the end of its memory, a protected page,
// a memory that cannot be programmed here), refused before anything was written.
class RequestRefusedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the device gave back after a write differs from what was asked.
class WriteNotTakenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};


// `read()`, once more when its answer broke the protocol: noise on the line. A second
// broken answer counts. For reads that confirm the device is there themselves.
template <typename Read>
auto ReadTwice(Read read) {
  try {
    return read();
  } catch (const DeviceAnswerError&) {
    return read();
  }
}

// The same, but a broken answer is first told from an absent device, which reads as all
// 1s and so fails every check: `link.confirmOnBus()` throws NotOnBus for it.
template <typename Link, typename Read>
auto ReadTwice(Link& link, Read read) {
  try {
    return read();
  } catch (const DeviceAnswerError&) {
    link.confirmOnBus();
    return read();
  }
}

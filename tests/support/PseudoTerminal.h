#pragma once
// A pseudo-terminal pair for tests: the tool opens slavePath(), the test
// plays the other end on masterFd().

#include <chrono>
#include <string>

class PseudoTerminal {
public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  int masterFd() const { return masterFd_; }

  void writeFromMaster(const std::string& bytes) const;
  // Reads at the master until `count` bytes have arrived, or what came before
  // the deadline (a deadline for failure only).
  std::string readAtMaster(size_t count, std::chrono::milliseconds deadline) const;
  // Closes the master: the terminal side hangs up.
  void hangUp();

private:
  int masterFd_ = -1;
  int keepOpenFd_ = -1;  // keeps the slave alive between the tool's opens
  std::string slavePath_;
};

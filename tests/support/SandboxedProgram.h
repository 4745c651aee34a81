#pragma once
// Runs a program in a mount namespace of its own, with the machine's serial
// ports replaced by /dev/null and, when asked, the lock folders by a test's
// own, so that no test run can reach a real port or leave a lock behind.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ProgramLaunch {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> environment;  // "NAME=value" sets NAME, "NAME=" removes it
  std::string lockFolder;                // mounted over the machine's lock folders when set
  std::vector<int> closedDescriptors;    // of 0, 1 and 2: started with these closed (`>&-`)
  std::string outputFile;                // standard output goes here when set (`>/dev/full`)
};

class SandboxedProgram {
public:
  // The child's exit status when it found no sandbox to run in.
  static constexpr int kNoSandbox = 120;

  explicit SandboxedProgram(const ProgramLaunch& launch);
  ~SandboxedProgram();  // a child still running is killed
  SandboxedProgram(const SandboxedProgram&) = delete;
  SandboxedProgram& operator=(const SandboxedProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Sends a signal while the program runs; false once it has been waited for
  // (never a pid of -1 or 0, which would reach other processes).
  bool signal(int signalNumber) const;
  bool running();
  // The wait status, or nothing while it still runs after `timeout`.
  std::optional<int> waitForEnd(std::chrono::milliseconds timeout);
  // Reads the output while the program runs until `enough` says so of the standard
  // output; false at the deadline or when the output ended first.
  bool waitForOutput(const std::function<bool(const std::string&)>& enough,
                     std::chrono::milliseconds timeout);
  // The same for the standard error.
  bool waitForError(const std::function<bool(const std::string&)>& enough, std::chrono::milliseconds timeout);
  // Stops reading the standard output, as a reader that goes away does.
  void closeOutput();
  // What the program wrote; whole once it has ended.
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

private:
  void readAvailable(std::chrono::milliseconds timeout);
  void gatherOutput();

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;
};

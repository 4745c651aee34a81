#pragma once
// A program run as a child in a mount namespace of its own, for tests of the real
// executable: the machine's serial ports are replaced by /dev/null so that no run can
// reach one, and the UUCP lock folders by a private folder, so that the program's
// lock files and a test's planted ones stay out of the machine's. Its standard
// output and error are caught. Needs root (tests run as root).

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class SandboxedProgram {
public:
  // The exit status of a child that got no namespace of its own.
  static constexpr int kNoSandbox = 120;

  // Starts `program` with `args`; `unset` names environment variables it does not get.
  SandboxedProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& lockFolder, const std::vector<std::string>& unset);
  ~SandboxedProgram();  // kills a child still running
  SandboxedProgram(const SandboxedProgram&) = delete;
  SandboxedProgram& operator=(const SandboxedProgram&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int number) const;

  // Collects output until `enough` says so of the standard output; false at the deadline
  // or when the output ended first.
  bool waitForOutput(const std::function<bool(const std::string&)>& enough,
                     std::chrono::milliseconds timeout);
  // The child's wait status once it ended and its output is all read; nothing at the deadline.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);

  // Stops reading the standard output, as a reader that goes away does.
  void closeOutput();

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

private:
  void pump(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;
};

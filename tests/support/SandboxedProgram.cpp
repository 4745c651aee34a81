#include "SandboxedProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "ChildExit.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> serialDeviceNodes() {
  std::vector<std::string> nodes;
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev")) {
    const std::string name = entry.path().filename().string();
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM", "ttyAMA"})
      if (name.rfind(prefix, 0) == 0) nodes.push_back(entry.path().string());
  }
  return nodes;
}

// /var/lock is often a link to /run/lock: each real folder once.
std::set<std::string> machineLockFolders() {
  std::set<std::string> folders;
  for (const char* folder : {"/var/lock", "/run/lock"}) {
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (!error) folders.insert(real.string());
  }
  return folders;
}

std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> environment;
  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    bool changed = false;
    for (const std::string& change : changes) changed |= nameOf(change) == nameOf(entry);
    if (!changed) environment.push_back(entry);
  }
  for (const std::string& change : changes)
    if (change.back() != '=') environment.push_back(change);
  return environment;
}

void readAll(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    into.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

SandboxedProgram::SandboxedProgram(const ProgramLaunch& launch) {
  // Everything the child needs is made before the fork.
  const std::vector<std::string> masked = serialDeviceNodes();
  const std::set<std::string> lockFolders = machineLockFolders();
  std::vector<std::string> environment = changedEnvironment(launch.environment);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{launch.program};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipes for the program");

  pid_ = fork();
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, SIG_DFL);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(kNoSandbox);
    for (const std::string& node : masked)
      if (mount("/dev/null", node.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(kNoSandbox);
    if (!launch.lockFolder.empty())
      for (const std::string& folder : lockFolders)
        if (mount(launch.lockFolder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
          _exit(kNoSandbox);
    const int devNull = ::open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    if (devNull > STDERR_FILENO) ::close(devNull);
    if (!launch.outputFile.empty()) {
      const int output = ::open(launch.outputFile.c_str(), O_WRONLY);
      if (output < 0 || dup2(output, STDOUT_FILENO) < 0) _exit(127);
      ::close(output);
    }
    for (const int fd : launch.closedDescriptors) ::close(fd);
    execve(launch.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (pid_ < 0) throw std::runtime_error("no fork for the program");
}

SandboxedProgram::~SandboxedProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  ::close(errFd_);
}

bool SandboxedProgram::signal(int signalNumber) const {
  return pid_ > 0 && kill(pid_, signalNumber) == 0;
}

bool SandboxedProgram::running() {
  if (pid_ <= 0) return false;
  return !waitForEnd(std::chrono::milliseconds(0)).has_value();
}

std::optional<int> SandboxedProgram::waitForEnd(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  std::optional<int> status;
  int now = 0;
  if (waitpid(pid_, &now, WNOHANG) == pid_) status = now;
  else if (timeout.count() > 0) status = waitForExit(pid_, timeout);
  if (status) {
    pid_ = -1;
    gatherOutput();
  }
  return status;
}

// The program has ended: the rest of what it wrote is in the pipes.
void SandboxedProgram::gatherOutput() {
  if (outFd_ >= 0) readAll(outFd_, out_);
  readAll(errFd_, err_);
}

void SandboxedProgram::readAvailable(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};  // poll skips a negative fd
  if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
  for (int i = 0; i < 2; ++i) {
    if (!fds[i].revents) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
    else if (i == 0) closeOutput();  // the output has ended
  }
}

bool SandboxedProgram::waitForOutput(const std::function<bool(const std::string&)>& enough,
                                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!enough(out_)) {
    if (outFd_ < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    readAvailable(std::chrono::milliseconds(50));
  }
  return true;
}

bool SandboxedProgram::waitForError(const std::function<bool(const std::string&)>& enough,
                                    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!enough(err_)) {
    if (pid_ < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    readAvailable(std::chrono::milliseconds(50));
  }
  return true;
}

void SandboxedProgram::closeOutput() {
  if (outFd_ >= 0) ::close(outFd_);
  outFd_ = -1;
}

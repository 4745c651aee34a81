#include "SandboxedProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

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
std::vector<std::string> systemLockFolders() {
  std::vector<std::string> folders;
  for (const char* folder : {"/var/lock", "/run/lock"}) {
    std::error_code error;
    const std::string real = fs::canonical(folder, error).string();
    if (!error && std::find(folders.begin(), folders.end(), real) == folders.end())
      folders.push_back(real);
  }
  return folders;
}

void readInto(int& fd, std::string& text) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) text.append(buffer, static_cast<size_t>(n));
  if (n > 0 || (n < 0 && errno == EINTR)) return;
  ::close(fd);
  fd = -1;
}

}  // namespace

SandboxedProgram::SandboxedProgram(const std::string& program,
                                   const std::vector<std::string>& args,
                                   const std::string& lockFolder,
                                   const std::vector<std::string>& unset) {
  // Everything the child needs is made before the fork: after it, it only calls the system.
  const std::vector<std::string> masked = serialDeviceNodes();
  const std::vector<std::string> lockFolders = systemLockFolders();
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(unset.begin(), unset.end(), name) == unset.end()) environment.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(kNoSandbox);
    for (const std::string& node : masked)
      if (mount("/dev/null", node.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(kNoSandbox);
    for (const std::string& folder : lockFolders)
      if (mount(lockFolder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        _exit(kNoSandbox);
    const int devNull = ::open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
}

SandboxedProgram::~SandboxedProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {outFd_, errFd_})
    if (fd >= 0) ::close(fd);
}

void SandboxedProgram::signal(int number) const {
  if (pid_ > 0) kill(pid_, number);
}

void SandboxedProgram::closeOutput() {
  if (outFd_ >= 0) ::close(outFd_);
  outFd_ = -1;
}

void SandboxedProgram::pump(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};  // poll skips a negative fd
  if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
  if (fds[0].revents) readInto(outFd_, out_);
  if (fds[1].revents) readInto(errFd_, err_);
}

bool SandboxedProgram::waitForOutput(const std::function<bool(const std::string&)>& enough,
                                     std::chrono::milliseconds timeout) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!enough(out_)) {
    if (outFd_ < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    pump(50ms);
  }
  return true;
}

std::optional<int> SandboxedProgram::waitForExit(std::chrono::milliseconds timeout) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (outFd_ >= 0 || errFd_ >= 0) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    pump(50ms);
  }
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

/*
 * Simulates a serial adapter on a pseudo-terminal. start opens the master and a slave that the
 * simulator keeps open, optionally places a symlink to the slave, creates a wake pipe and, for a
 * DS2480B, an inotify watch on the slave; it then starts a worker thread. That thread polls these
 * descriptors and feeds each chunk read from the master, together with the line settings read from
 * the terminal, to a ChunkResponder. It then waits the configured latency, writes the echo back
 * and records the exchange. Setters change the configuration under the mutex and raise flags that
 * the thread applies before the next chunk. stop wakes the thread through the pipe, joins it and
 * closes everything, while vanish closes the terminal from inside the thread.
 */
#include "AdapterSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "ChunkResponder.h"
#include "TtyLineSettings.h"

namespace {

// errno is read when the exception is built, so this must be called right after the failing call;
// placeLink sets errno itself before calling it.
[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void setCloseOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// Example: {0x0A, 0xFF} gives "0A FF", and an empty chunk gives "-" so the log line keeps its
// field; digits holds two hex digits and the terminator.
std::string hexBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return "-";
  std::string text;
  char digits[4];
  for (const uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

}  // namespace

AdapterSimulator::AdapterSimulator(SimulatorConfig config) : config_(std::move(config)) {}

AdapterSimulator::~AdapterSimulator() { stop(); }

void AdapterSimulator::start() {
  // A second start while the thread runs does nothing.
  if (thread_.joinable()) return;
  try {
    openTerminal();
    placeLink();
    int wake[2];
    if (::pipe(wake) != 0) throwErrno("pipe");
    wakeReadFd_ = wake[0];
    wakeWriteFd_ = wake[1];
    setCloseOnExec(wakeReadFd_);
    setCloseOnExec(wakeWriteFd_);
    if (config_.adapter == SimulatedAdapter::Ds2480b) watchClients();
  } catch (...) {
    // No thread exists yet, so stop only closes the descriptors opened so far and removes a link
    // already placed.
    stop();
    throw;
  }
  {
    std::lock_guard lock(mutex_);
    responder_ = std::make_unique<ChunkResponder>(config_.devices, config_.faults, config_.burstGap,
                                                  config_.profile, config_.adapter);
    responder_->setTouching(config_.touching, now());
    // The responder has just been built from the current configuration, so any changes the setters
    // left pending are already in it.
    devicesChanged_ = faultsChanged_ = profileChanged_ = false;
    running_ = true;
    vanished_ = false;
    totalReceived_ = 0;
  }
  // Reset before the thread starts; otherwise a previous stop would make awaitLatency return at
  // once.
  stopping_ = false;
  thread_ = std::thread(&AdapterSimulator::run, this);
}

void AdapterSimulator::stop() {
  stopping_ = true;
  if (thread_.joinable()) {
    const char wake = 1;
    // One byte on the pipe makes run's poll return with the wake entry set; the write is retried
    // on EINTR so that the join that follows is reached.
    while (::write(wakeWriteFd_, &wake, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  closeTerminal();
  removeLink();
  closeFd(wakeReadFd_);
  closeFd(wakeWriteFd_);
  closeFd(clientWatchFd_);
  std::lock_guard lock(mutex_);
  running_ = false;
}

bool AdapterSimulator::running() const {
  std::lock_guard lock(mutex_);
  // After vanish the thread has ended, but running_ stays true until stop; this check makes a
  // vanished adapter report as not running.
  return running_ && !vanished_;
}

bool AdapterSimulator::vanished() const {
  std::lock_guard lock(mutex_);
  return vanished_;
}

std::string AdapterSimulator::terminalPath() const {
  std::lock_guard lock(mutex_);
  return terminalPath_;
}

std::vector<ExchangeRecord> AdapterSimulator::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void AdapterSimulator::clearRecords() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

bool AdapterSimulator::waitForRecords(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Returns false on timeout; a count already reached, or a count of 0, returns true at once, and
  // with keepRecords off the records never grow.
  return recordsChanged_.wait_for(lock, timeout, [&] { return records_.size() >= count; });
}

void AdapterSimulator::setDevices(const std::vector<RomCode>& devices) {
  std::lock_guard lock(mutex_);
  config_.devices = devices;
  devicesChanged_ = true;
}

void AdapterSimulator::setFaults(const FaultModes& faults) {
  std::lock_guard lock(mutex_);
  config_.faults = faults;
  faultsChanged_ = true;
}

void AdapterSimulator::setProfile(const BusProfile& profile) {
  std::lock_guard lock(mutex_);
  config_.profile = profile;
  profileChanged_ = true;
}

void AdapterSimulator::openTerminal() {
  masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (masterFd_ < 0) throwErrno("posix_openpt");
  setCloseOnExec(masterFd_);
  if (::grantpt(masterFd_) != 0) throwErrno("grantpt");
  if (::unlockpt(masterFd_) != 0) throwErrno("unlockpt");
  char path[256];
  if (::ptsname_r(masterFd_, path, sizeof path) != 0) throwErrno("ptsname");
  {
    std::lock_guard lock(mutex_);
    terminalPath_ = path;
  }
  // Held for the simulator's lifetime: the tool closing its port then never hangs up the master.
  ownSlaveFd_ = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ownSlaveFd_ < 0) throwErrno(std::string("open ") + path);

  // Raw from the start: a fresh terminal echoes input, which would loop the echo back to us.
  termios tio{};
  if (::tcgetattr(ownSlaveFd_, &tio) != 0) throwErrno("tcgetattr");
  ::cfmakeraw(&tio);
  // CLOCAL makes the line ignore modem control lines and CREAD enables receiving, on top of the
  // raw mode.
  tio.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  if (::tcsetattr(ownSlaveFd_, TCSANOW, &tio) != 0) throwErrno("tcsetattr");

  // A tool that never reads must not block us: echo that does not fit is lost, as on a UART.
  ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK);
}

void AdapterSimulator::closeTerminal() {
  closeFd(ownSlaveFd_);
  closeFd(masterFd_);
}

void AdapterSimulator::placeLink() {
  if (config_.linkPath.empty()) return;
  struct stat existing {};
  // Only an existing symlink is replaced; a regular file or directory at that path makes start
  // fail with EEXIST instead of being deleted.
  if (::lstat(config_.linkPath.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      errno = EEXIST;
      throwErrno("link " + config_.linkPath);
    }
    ::unlink(config_.linkPath.c_str());
  }
  if (::symlink(terminalPath_.c_str(), config_.linkPath.c_str()) != 0)
    throwErrno("link " + config_.linkPath);
  linkPlaced_ = true;
}

void AdapterSimulator::removeLink() {
  if (!linkPlaced_) return;
  linkPlaced_ = false;
  char target[256];
  // One byte is kept back for the terminator, which readlink does not write.
  const ssize_t length = ::readlink(config_.linkPath.c_str(), target, sizeof target - 1);
  if (length < 0) return;
  target[length] = '\0';
  // Someone may have pointed it elsewhere since.
  if (terminalPath_ == target) ::unlink(config_.linkPath.c_str());
}

// Our own descriptor keeps the terminal from hanging up, so the clients' opens and closes
// are counted from the file's events instead.
void AdapterSimulator::watchClients() {
  clientWatchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (clientWatchFd_ < 0) throwErrno("inotify_init1");
  if (::inotify_add_watch(clientWatchFd_, terminalPath_.c_str(), IN_OPEN | IN_CLOSE) < 0)
    throwErrno("inotify_add_watch " + terminalPath_);
}

// The last client closing the port powers the DS2480B off: a DS9097U lives on DTR and RTS.
void AdapterSimulator::followClients() {
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t n = ::read(clientWatchFd_, events, sizeof events);
    // The watch descriptor is non-blocking, so once the events are drained read fails with EAGAIN
    // and the loop ends.
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->mask & IN_OPEN) ++clients_;
      // The simulator's own slave was opened before the watch existed, so it is never counted; a
      // close with no counted open is ignored. Example: two clients open and both close, and the
      // power-on happens at the second close.
      if ((event->mask & IN_CLOSE) && clients_ > 0 && --clients_ == 0) {
        responder_->powerOn();
        log("port closed: the DS2480B powers on afresh");
      }
      // Each event is followed by len bytes of name, so the next event starts
      // sizeof(inotify_event) + len further on.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void AdapterSimulator::run() {
  std::vector<uint8_t> buffer(4096);
  while (masterFd_ >= 0) {
    pollfd fds[3] = {{masterFd_, POLLIN, 0}, {wakeReadFd_, POLLIN, 0}, {clientWatchFd_, POLLIN, 0}};
    // Without a watch only the first two entries are polled; a timeout of -1 waits until an event
    // arrives.
    if (::poll(fds, clientWatchFd_ >= 0 ? 3 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      log("poll failed");
      return;
    }
    // Any event on the wake pipe ends the thread, even with data still waiting on the master.
    if (fds[1].revents) return;
    // Bytes already written are the old session's: answered before the power-on.
    if (clientWatchFd_ >= 0 && (fds[2].revents & POLLIN) && !(fds[0].revents & POLLIN)) {
      followClients();
      continue;
    }
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(masterFd_, buffer.data(), buffer.size());
      if (n > 0) {
        handleChunk(buffer.data(), static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    // Reaching this with POLLIN set means the read returned 0 or failed with an error other than
    // EAGAIN or EINTR.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL | POLLIN)) {
      // Not expected while our own terminal descriptor is open; stop rather than spin.
      log("terminal hung up");
      return;
    }
  }
}

ChunkResponder::Clock::time_point AdapterSimulator::now() const {
  return config_.clock ? config_.clock() : ChunkResponder::Clock::now();
}

void AdapterSimulator::handleChunk(const uint8_t* data, size_t size) {
  const auto arrival = now();
  // When the line settings cannot be read, a default-constructed frame describes the chunk.
  const UartFrame frame = readTtyFrame(masterFd_).value_or(UartFrame{});
  {
    std::lock_guard lock(mutex_);
    if (profileChanged_) responder_->setProfile(config_.profile);  // first: new devices take it too
    if (devicesChanged_) responder_->setDevices(config_.devices);
    if (faultsChanged_) responder_->setFaults(config_.faults);
    devicesChanged_ = faultsChanged_ = profileChanged_ = false;
    totalReceived_ += size;
  }
  ExchangeRecord record{frame.rate, std::vector<uint8_t>(data, data + size), {}, frame};
  ChunkResponse response = responder_->respond(record.received, frame, arrival);
  // The wait happens outside the mutex, so getters and setters are not blocked during the latency.
  awaitLatency(arrival);
  sendEcho(response.echo);
  record.echoed = std::move(response.echo);
  log("rx " + describeFrame(frame) + ": " + hexBytes(record.received) + " | tx: " + hexBytes(record.echoed));
  if (response.vanish) vanish();
  {
    std::lock_guard lock(mutex_);
    if (config_.keepRecords) records_.push_back(std::move(record));
  }
  recordsChanged_.notify_all();
}

// On the simulator's clock, so that a test's clock says when; stop() ends the wait.
void AdapterSimulator::awaitLatency(ChunkResponder::Clock::time_point arrival) {
  const auto due = arrival + config_.echoLatency;
  // Each sleep lasts at most 1 ms, so a test clock jumped forward, or a stop(), is noticed within
  // about a millisecond.
  for (auto at = now(); at < due && !stopping_; at = now())
    std::this_thread::sleep_for(std::min<ChunkResponder::Clock::duration>(due - at, std::chrono::milliseconds(1)));
}

void AdapterSimulator::sendEcho(std::vector<uint8_t>& echo) {
  size_t sent = 0;
  while (sent < echo.size()) {
    // The master is non-blocking, so a full buffer makes write fail with EAGAIN instead of
    // waiting.
    const ssize_t n = ::write(masterFd_, echo.data() + sent, echo.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  // Whatever does not fit is dropped.
  if (sent < echo.size()) log("receive buffer full: " + std::to_string(echo.size() - sent) + " echo bytes lost");
  // Shrinks the echo to the bytes actually written, so the record shows what the client could
  // read.
  echo.resize(sent);
}

void AdapterSimulator::vanish() {
  size_t received = 0;
  {
    // Marked first, so whoever sees the hang-up also sees vanished().
    std::lock_guard lock(mutex_);
    vanished_ = true;
    received = totalReceived_;
  }
  // terminalPath_ is still set at this point, so removeLink can still tell whether the link points
  // at this terminal.
  removeLink();
  // closeTerminal sets masterFd_ to -1, which ends run's loop once handleChunk returns.
  closeTerminal();
  log("adapter vanished after " + std::to_string(received) + " received bytes");
}

void AdapterSimulator::log(const std::string& line) {
  // Without a log stream configured, nothing is written; std::endl flushes after each line.
  if (config_.log) *config_.log << line << std::endl;
}

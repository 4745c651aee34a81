#include "TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Logout sends SIGTERM and SIGHUP together, a closing terminal passes SIGHUP
// on: what arrives this soon after the first signal belongs to its request.
constexpr int64_t kYoungCloseNs = 2'000'000'000;
int pipeEnds[2] = {-1, -1};  // one handler for the process: the signals are the process's
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
volatile sig_atomic_t requested = 0;
int64_t firstSignalNs = 0;  // written before `requested` is set, in the handler only

int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void restorePrevious() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

// The first signal asks to close; a signal after the close has had its time
// takes its usual course, so that a close that cannot finish can be ended.
void onSignal(int signalNumber) {
  const int savedErrno = errno;
  const int64_t now = monotonicNs();
  if (!requested) {
    firstSignalNs = now;
    requested = 1;
  } else if (now - firstSignalNs >= kYoungCloseNs) {
    restorePrevious();
    raise(signalNumber);  // delivered as the handler returns
  }
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);  // full pipe: one is enough
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
  if (pipeEnds[0] >= 0) throw std::logic_error("termination signals are taken already");
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for signals");
  notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::takeSignals);
  struct sigaction action {};
  action.sa_handler = ::onSignal;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : kSignals) sigaddset(&action.sa_mask, signalNumber);  // one at a time
  action.sa_flags = SA_RESTART;
  // A signal ignored from the start (nohup, a background job) stays ignored.
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
}

TerminationSignals::~TerminationSignals() {
  restorePrevious();
  requested = 0;
  notifier_.reset();
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

// However many signals came, they ask to close once.
void TerminationSignals::takeSignals() {
  char bytes[64];
  while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
  }
  if (closeAsked_) return;
  closeAsked_ = true;
  onSignal_();
}

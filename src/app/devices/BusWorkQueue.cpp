#include "BusWorkQueue.h"

#include <cerrno>
#include <cstring>

#include "TApplication.h"
#include "TComPort.h"
#include "WireAccess.h"

QString RunFailureText(const DeviceSearchRun& run) {
  switch (run.portError) {
    case EIO:
    case ENXIO:
    case ENODEV:
      return QStringLiteral("The adapter is gone: ") +
             QString::fromLocal8Bit(std::strerror(run.portError)) + '.';
    case EBADF:
      return QStringLiteral("The port is closed.");
    default:
      return TApplication::StandardErrorText(QString::fromLocal8Bit(run.errorText.c_str()));
  }
}

BusWorkQueue::BusWorkQueue(TComPort& port, WireAccess& wire, QObject* parent)
    : QObject(parent), port_(port), wire_(wire) {
  connect(&runner_, &DeviceSearchRunner::finished, this, &BusWorkQueue::finished);
  retry_.setSingleShot(true);
  retry_.setInterval(kRetryInterval);
  connect(&retry_, &QTimer::timeout, this, &BusWorkQueue::startNext);
}

std::string BusWorkQueue::portName() const { return port_.Port(); }

BusWorkQueue::~BusWorkQueue() {
  retry_.stop();
  runner_.stopAndJoin();
  if (wireHeld_) wire_.release();
}

void BusWorkQueue::submit(BusWork work, Failed failed) {
  work_.push_back({std::move(work), std::move(failed)});
  startNext();
}

BusWorkQueue::SearchStart BusWorkQueue::startSearch(bool readThermometers, SearchScope scope,
                                                    std::vector<RomCode> knownBus) {
  if (searchBusy()) return SearchStart::Busy;
  Search search{readThermometers, scope, std::move(knownBus)};
  if (running()) {
    pendingSearch_ = std::move(search);
    return SearchStart::Started;
  }
  if (!takeWire()) return SearchStart::WireHeld;
  if (!port_.Connected()) {
    releaseWire();
    return SearchStart::PortClosed;
  }
  startSearchNow(std::move(search));
  return SearchStart::Started;
}

// A search that had not started yet ends as one stopped at once would.
void BusWorkQueue::stopSearch() {
  if (running() && !runningWork_) runner_.requestStop();
  if (!pendingSearch_) return;
  pendingSearch_.reset();
  QMetaObject::invokeMethod(
      this,
      [this] {
        DeviceSearchRun stopped;
        stopped.result = SearchResult{SearchOutcome::Stopped};
        emit searchFinished(stopped);
      },
      Qt::QueuedConnection);
}

void BusWorkQueue::stopAndJoin() {
  pendingSearch_.reset();
  runner_.stopAndJoin();
  runningWork_ = false;
  runningFailed_ = nullptr;
  releaseWire();
}

// A waiting search goes after a piece of work, waiting work after a search.
void BusWorkQueue::startNext() {
  if (running() || (work_.empty() && !pendingSearch_)) return;
  if (!takeWire()) {
    retry_.start();
    return;
  }
  if (!port_.Connected()) {
    releaseWire();
    if (pendingSearch_) {
      pendingSearch_.reset();
      DeviceSearchRun closed;
      closed.portError = EBADF;
      emit searchFinished(closed);
    }
    const auto waiting = std::move(work_);
    work_.clear();
    for (const Work& work : waiting)
      if (work.failed) work.failed(QStringLiteral("The port is closed."));
    return;
  }
  if (pendingSearch_ && (lastWasWork_ || work_.empty())) {
    Search search = std::move(*pendingSearch_);
    pendingSearch_.reset();
    return startSearchNow(std::move(search));
  }
  startWorkNow();
}

// A DS2480B set up before someone else used the port is set up again.
bool BusWorkQueue::takeWire() {
  if (wireHeld_) return true;
  wireHeld_ = wire_.tryAcquire();
  if (!wireHeld_) return false;
  if (wire_.holds() != lastHold_ + 1) runner_.forgetAdapter();
  lastHold_ = wire_.holds();
  return true;
}

void BusWorkQueue::startSearchNow(Search search) {
  runningWork_ = false;
  lastWasWork_ = false;
  runner_.setAdapter(adapter_);
  runner_.start(port_, search.readThermometers, search.scope, std::move(search.knownBus));
}

void BusWorkQueue::startWorkNow() {
  Work next = std::move(work_.front());
  work_.pop_front();
  runningWork_ = true;
  lastWasWork_ = true;
  runningFailed_ = std::move(next.failed);
  runner_.setAdapter(adapter_);
  runner_.startWork(port_, std::move(next.work));
}

void BusWorkQueue::finished(const DeviceSearchRun& run) {
  releaseWire();
  if (run.work)
    workFinished(run);
  else
    emit searchFinished(run);
  startNext();
}

void BusWorkQueue::workFinished(const DeviceSearchRun& run) {
  runningWork_ = false;
  const Failed failed = std::move(runningFailed_);
  runningFailed_ = nullptr;
  if (!run.errorText.empty() || !run.workDone) {
    if (failed) failed(RunFailureText(run));
    return;
  }
  run.workDone();
}

void BusWorkQueue::releaseWire() {
  if (!wireHeld_) return;
  wire_.release();
  wireHeld_ = false;
  emit operationEnded();
}

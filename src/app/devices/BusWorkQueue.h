#pragma once
// The one queue of bus work on a port: the Devices window's searches, its panels' work
// and the server's clients go through it in turns, each on the runner's worker thread
// while the queue holds the wire. Waiting work and a waiting search take turns, so that
// neither a busy client nor the watch keeps the other off the bus.
// Used on the thread that owns it; results and failures come back there.

#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "DeviceSearchRunner.h"

class TComPort;
class WireAccess;

// What the window says of a run the port ended: "The adapter is gone: Input/output error.".
QString RunFailureText(const DeviceSearchRun& run);

class BusWorkQueue : public QObject {
  Q_OBJECT

 public:
  using BusWork = DeviceSearchRunner::BusWork;
  using Failed = std::function<void(const QString&)>;

  static constexpr std::chrono::milliseconds kRetryInterval{250};

  BusWorkQueue(TComPort& port, WireAccess& wire, QObject* parent = nullptr);
  ~BusWorkQueue() override;  // a running search or work stops; nothing more is delivered

  // Runs `work` once the wire is free, in its turn; `failed` gets the words when the port
  // is closed or fails under it.
  void submit(BusWork work, Failed failed);

  enum class SearchStart {
    Started,    // it runs, or runs after the work that runs now
    Busy,       // a search runs or waits already
    WireHeld,   // a command of the main window has the wire
    PortClosed,
  };
  // A search of `scope`, with a read after it, verifying `knownBus` when given (see
  // DeviceSearchRunner::start); searchFinished() brings its run.
  SearchStart startSearch(bool readThermometers, SearchScope scope, std::vector<RomCode> knownBus);

  // The adapter every run started from now on uses (the runner keeps a DS2480B set up
  // while this stays the same).
  void setAdapter(const AdapterSettings& settings) { adapter_ = settings; }

  // True while the worker uses the port.
  bool running() const { return runner_.running(); }
  // A search runs or waits for its turn.
  bool searchBusy() const { return (running() && !runningWork_) || pendingSearch_.has_value(); }
  // The running search ends soon; a waiting one is dropped.
  void stopSearch();
  void stopAndJoin();

  DeviceSearchRunner& runner() { return runner_; }
  // The port's name, as the last-seen lists are kept by.
  std::string portName() const;

 signals:
  void searchFinished(const DeviceSearchRun& run);
  // The wire is free again and the port back on the queue's thread.
  void operationEnded();

 private:
  struct Work {
    BusWork work;
    Failed failed;
  };
  struct Search {
    bool readThermometers;
    SearchScope scope;
    std::vector<RomCode> knownBus;
  };

  void startNext();
  bool takeWire();
  void startSearchNow(Search search);
  void startWorkNow();
  void finished(const DeviceSearchRun& run);
  void workFinished(const DeviceSearchRun& run);
  void releaseWire();

  TComPort& port_;
  WireAccess& wire_;
  DeviceSearchRunner runner_;
  std::deque<Work> work_;  // waiting, first first
  std::optional<Search> pendingSearch_;
  bool runningWork_ = false;
  bool lastWasWork_ = false;  // the next turn is the search's, when one waits
  Failed runningFailed_;
  AdapterSettings adapter_;
  bool wireHeld_ = false;
  unsigned long lastHold_ = 0;  // the wire's count of holds at the queue's last
  QTimer retry_;
};

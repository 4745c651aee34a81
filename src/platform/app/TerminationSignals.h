#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to close: the signal handler only
// writes to a pipe, and the event loop calls `onSignal` as for any event.
// After the first, the signals take their usual course again.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class TerminationSignals : public QObject {
  Q_OBJECT
public:
  explicit TerminationSignals(std::function<void()> onSignal);
  ~TerminationSignals() override;

private:
  void takeSignals();

  std::function<void()> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

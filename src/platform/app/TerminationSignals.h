#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to close: the signal handler only
// writes to a pipe, and the event loop calls `onSignal` as for any event.
// Signals within 2 s of the first are part of the same request; later ones
// take their usual course.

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
  bool closeAsked_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
};

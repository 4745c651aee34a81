#pragma once
// "Read every": whether a read is due, counted from the start of the last one. The
// watch asks on its turns; without the watch a single-shot timer of its own calls `turn`
// when the next read is due.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class ReadInterval : public QObject {
 public:
  explicit ReadInterval(std::function<void()> turn);

  void setSeconds(int seconds);  // 0 is "off"
  bool off() const { return interval_.count() == 0; }
  // A read went out now.
  void started() { lastStarted_ = std::chrono::steady_clock::now(); }
  // The next read is due at once.
  void forget() { lastStarted_.reset(); }
  bool due() const;

  // The timer for the next read, or none when off.
  void schedule();
  // The wire was busy: the turn again soon.
  void retrySoon(std::chrono::milliseconds wait) { timer_.start(wait); }
  void stop() { timer_.stop(); }

 private:
  std::function<void()> turn_;
  QTimer timer_;
  std::chrono::seconds interval_{0};
  std::optional<std::chrono::steady_clock::time_point> lastStarted_;
};

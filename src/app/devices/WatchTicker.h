#pragma once
// The Devices window's watch turns: the next one as soon as the last run on the wire has
// ended and the pane's work has had its turn, at the pace WatchPace allows, instead of
// at fixed times. One single-shot timer: asking for the next turn again moves it. While
// it runs, an unchanged bus is drawn again only every kQuietDrawing: drawing the list
// costs more than checking the bus.

#include <QObject>
#include <QTimer>
#include <functional>

#include "WatchPace.h"

class WatchTicker : public QObject {
 public:
  explicit WatchTicker(std::function<void()> turn, WatchPace pace = WatchPace());

  void start();  // the first turn at once, from the event loop
  void stop();
  bool active() const { return active_; }
  // A turn's search went out now.
  void started() { pace_.started(); }
  // The wire is free again, or the turn found it busy: the next turn when the pace allows.
  void next();
  // Whether a search's result is drawn: always with `news` (an arrival, a departure, a
  // reading, a failure) or when no watch runs; else once kQuietDrawing has passed.
  bool drawNow(bool news);

  static constexpr std::chrono::milliseconds kQuietDrawing{250};

 private:
  std::function<void()> turn_;
  WatchPace pace_;
  QTimer timer_;
  bool active_ = false;
  std::chrono::steady_clock::time_point drawn_;
};

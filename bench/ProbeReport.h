#pragma once
// What a start-up probe prints, shared by the program's probe and the bare
// window's: "shown" once the window has been painted. Asked to idle, it then
// stays in its event loop that long, so the benchmark can watch its CPU use
// from outside without waking it.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace probe {

// "--idle MS" on the command line: stay idle that long after the window is shown.
inline int idleMilliseconds(int argc, char* argv[]) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--idle") == 0) return std::atoi(argv[i + 1]);
  return 0;
}

class FirstPaint : public QObject {
public:
  FirstPaint(QWidget& window, int idleMs, bool ready) : idleMs_(idleMs), ready_(ready) {
    window.installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] { report(); });
    }
    return false;
  }

private:
  void report() {
    std::puts(ready_ ? "shown" : "not ready");
    std::fflush(stdout);
    if (idleMs_ <= 0) return QApplication::quit();
    QTimer::singleShot(idleMs_, this, [] { QApplication::quit(); });
  }

  int idleMs_;
  bool ready_;
  bool painted_ = false;
};

}  // namespace probe

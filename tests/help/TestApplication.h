#pragma once
// One QApplication for the whole test run, always offscreen. It is never
// destroyed: tearing it down among the exit handlers would outlive Qt's own.

#include <QApplication>

inline void ensureTestApplication() {
  if (qApp) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "help_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

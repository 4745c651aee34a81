// A bare Qt window with the same widgets and menus as the program's main
// window, and nothing else: the yardstick for the program's start-up.

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

#include "ProbeReport.h"

namespace {

// Sets the geometry and hands back the same pointer with its own type, so a widget can be made,
// placed and then used as the parent of the next ones in one expression.
template <typename W>
W* placed(W* widget, int left, int top, int width, int height) {
  widget->setGeometry(left, top, width, height);
  return widget;
}

// Every widget has the client or one of its group boxes as parent, so the window owns and deletes
// them all; there are no layouts, and each position is fixed in pixels inside the 486 by 130
// client.
void addWidgets(QMainWindow& window) {
  auto* client = new QWidget(&window);
  client->setFixedSize(486, 130);
  window.setCentralWidget(client);
  // The strip takes the client's last 20 pixels (110 + 20 = 130), and its three labels, 115 + 250
  // + 121 = 486 wide, fill it edge to edge.
  auto* status = placed(new QWidget(client), 0, 110, 486, 20);
  placed(new QLabel(QStringLiteral(" COM1 9600 8 None 1"), status), 0, 0, 115, 20);
  placed(new QLabel(QStringLiteral("COM Ports:  ttyS0 "), status), 115, 0, 250, 20);
  placed(new QLabel(QStringLiteral("www.example.com"), status), 365, 0, 121, 20);
  auto* lines = placed(new QGroupBox(QStringLiteral(" DTR / CTS "), client), 4, 5, 90, 95);
  placed(new QCheckBox(QStringLiteral("DTR (pin4)"), lines), 8, 29, 79, 17);
  placed(new QCheckBox(QStringLiteral("RTS (pin7)"), lines), 8, 57, 73, 17);
  auto* read = placed(new QGroupBox(QStringLiteral(" Read Button "), client), 232, 5, 241, 94);
  placed(new QPushButton(QStringLiteral("Send $33"), read), 80, 56, 75, 25);
  placed(new QLineEdit(read), 10, 21, 223, 21);
  auto* reset = placed(new QGroupBox(QStringLiteral(" Reset "), client), 102, 4, 121, 95);
  placed(new QLabel(QStringLiteral("Received:"), reset), 9, 24, 49, 13);
  placed(new QLineEdit(QStringLiteral("??"), reset), 67, 20, 36, 21);
  placed(new QPushButton(QStringLiteral("Reset/Detect"), reset), 12, 56, 97, 25);
}

// None of these actions is connected to anything here; they exist so the menu bar costs what the
// real one does.
void addMenus(QMainWindow& window) {
  QMenuBar* bar = window.menuBar();
  bar->addAction(QStringLiteral("Exit"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
  bar->addMenu(QStringLiteral("RS232"))
      ->addAction(QStringLiteral("Setup"))
      ->setShortcut(QKeySequence(Qt::Key_F2));
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("&Contents"));
  help->addAction(QStringLiteral("&Index"));
  help->addSeparator();
  help->addAction(QStringLiteral("&About"));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral(" Tessik Reader"));
  // Everything is built before show, so the first paint covers the whole window.
  addWidgets(window);
  addMenus(window);
  window.move(296, 294);
  window.show();
  // Installed before exec, whose event loop delivers the first paint; ready is always true here,
  // so it prints "shown", then quits at once or after the --idle milliseconds.
  probe::FirstPaint report(window, probe::idleMilliseconds(argc, argv), true);
  return QApplication::exec();
}

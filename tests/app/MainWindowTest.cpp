// The main window offscreen: start-up, status line, settings file, closing.

#include <QAccessible>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AppFixture.h"
#include "PseudoTerminal.h"
#include "QtMessagePresenter.h"
#include "TStatusBar.h"

namespace {

using MainWindow = AppFixture;

// Returns the text of one status bar panel. Index 0 holds the port settings, 1 the port list and 2
// the web host, the order the accessibility test names them in.
QString panel(const TForm1& form, int index) { return form.StatusBar1->PanelText(index); }

TEST_F(MainWindow, CreationSetsTheSettingsPathButReadsNothingUntilShown) {
  createOnFakeDevice();
  // The window is built here without showWindow, so only the constructor has run. The panels hold
  // their defaults, the fake device is still closed and the shared state has no port name.
  TForm1 fresh(state, application, std::make_unique<TComPort>(
                                       std::make_unique<FakeSerialDevice>(device),
                                       std::make_shared<ListedPorts>()));
  EXPECT_EQ(fresh.IniPath, TESSIK_TEST_FOLDER "/Tessik.INI");  // beside this test program
  EXPECT_EQ(panel(fresh, 0), " COM1 9600 8 None 1");
  // Before the window is shown, this panel has one space after the colon. After an empty port list
  // has been loaded it has two, as PortListPanelText expects.
  EXPECT_EQ(panel(fresh, 1), "COM Ports: ");
  EXPECT_FALSE(device->open);
  EXPECT_TRUE(state.PortName.empty());
}

TEST_F(MainWindow, DesignedLayout) {
  createOnFakeDevice();
  showWindow();
  EXPECT_EQ(form->windowTitle(), " Tessik Reader");
  EXPECT_EQ(form->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});  // from the resource
  EXPECT_EQ(form->centralWidget()->size(), QSize(486, 130));
  EXPECT_EQ(form->minimumSize(), form->maximumSize());  // not resizable
  EXPECT_EQ(form->StatusBar1->geometry(), QRect(0, 110, 486, 20));
  EXPECT_EQ(form->StatusBar1->PanelRect(2), QRect(365, 0, 121, 20));
  EXPECT_EQ(form->Button3->text(), "Send $33");
  EXPECT_EQ(form->Edit1->text(), "??");

  // The tab order as the keyboard walks it: each entry must be the next tab stop after the one
  // before it.
  std::vector<QWidget*> order{form->CB_DTR, form->CB_RTS, form->Button3,
                              form->Edit2,  form->Edit1,  form->SendReset};
  // Steps along the focus chain past widgets without tab focus, such as labels and group boxes,
  // and returns the first one that has it.
  auto nextTabStop = [](QWidget* widget) {
    do widget = widget->nextInFocusChain();
    while (!(widget->focusPolicy() & Qt::TabFocus));
    return widget;
  };
  for (size_t i = 0; i + 1 < order.size(); ++i) EXPECT_EQ(nextTabStop(order[i]), order[i + 1]);

  const std::vector<QString> captions{"Exit", "RS232", "1-Wire", "Help"};
  std::vector<QString> seen;
  for (QAction* action : form->menuBar()->actions()) seen.push_back(action->text());
  EXPECT_EQ(seen, captions);
  EXPECT_EQ(form->Exit1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
  EXPECT_EQ(form->Communication1->shortcut(), QKeySequence(Qt::Key_F2));
  // The helpContext property carries the help topic number for each entry; the numbers are checked
  // as they stand.
  EXPECT_EQ(form->Exit1->property("helpContext").toInt(), 1000);
  EXPECT_EQ(form->SetCom1->menuAction()->property("helpContext").toInt(), 1200);
  EXPECT_EQ(form->Communication1->property("helpContext").toInt(), 1240);
  EXPECT_EQ(form->Devices1->text(), "Devices...");
  EXPECT_EQ(form->Devices1->shortcut(), QKeySequence(Qt::Key_F3));
  EXPECT_EQ(form->Devices1->property("helpContext").toInt(), 1400);
  EXPECT_TRUE(form->N1->isSeparator());
}

QString accessibleName(QObject* control) {
  return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
}

// A screen reader names each control, the edit boxes and the panels included.
TEST_F(MainWindow, EveryControlHasAnAccessibleName) {
  createOnFakeDevice({"ttyS0"});
  showWindow();
  const std::pair<QWidget*, QString> named[] = {
      {form->Edit1, "Received"},       {form->Edit2, "ROM code"},
      {form->CB_DTR, "DTR (pin4)"},    {form->CB_RTS, "RTS (pin7)"},
      {form->Button3, "Send $33"},     {form->SendReset, "Reset/Detect"},
  };
  for (const auto& [control, name] : named) EXPECT_EQ(accessibleName(control), name);
  for (QGroupBox* group : {form->GroupBox1, form->GroupBox2, form->GroupBox3})
    EXPECT_FALSE(accessibleName(group).trimmed().isEmpty()) << group->title().toStdString();
  EXPECT_EQ(form->Label6->buddy(), form->Edit1);
  EXPECT_EQ(form->Edit1->text(), "??");  // captions and texts stay
  EXPECT_EQ(form->Label6->text(), "Received:");

  // The status bar exposes its three panels as accessible children, which a screen reader walks by
  // index.
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form->StatusBar1);
  EXPECT_EQ(bar->role(), QAccessible::StatusBar);
  ASSERT_EQ(bar->childCount(), 3);
  // The values drop the padding of the panel texts: panel 0 reads " COM1 9600 8 None 1", but its
  // value is "COM1 9600 8 None 1".
  const std::pair<QString, QString> panels[] = {
      {"Port settings", "COM1 9600 8 None 1"},
      {"COM ports", "COM Ports:  ttyS0"},
      {"Web site", QString(TESSIK_WEB_HOST)},
  };
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* panel = bar->child(i);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(QAccessible::Name), panels[i].first);
    EXPECT_EQ(panel->text(QAccessible::Value), panels[i].second);
    EXPECT_EQ(panel->parent(), bar);
    EXPECT_EQ(bar->indexOfChild(panel), i);
  }
  EXPECT_EQ(bar->child(0)->text(QAccessible::Description), "COM1 9600 8 None 1\nopen");
  // x = 400 lies in panel 2, whose rect runs from 365 to 365 + 121 = 486. childAt takes screen
  // coordinates, hence the mapping.
  const QPoint inWebPanel = form->StatusBar1->mapToGlobal(QPoint(400, 10));
  EXPECT_EQ(bar->childAt(inWebPanel.x(), inWebPanel.y()), bar->child(2));
}

TEST_F(MainWindow, WithoutSettingsFileOpensCom1At9600AndCreatesTheFileOnClose) {
  createOnFakeDevice({"ttyS0", "ttyS1"});
  showWindow();
  // Each listed name is followed by a space. With COM1 configured, the device opened is
  // /dev/ttyS0.
  EXPECT_EQ(panel(*form, 1), "COM Ports:  ttyS0 ttyS1 ");
  EXPECT_EQ(panel(*form, 0), " COM1 9600 8 None 1");
  EXPECT_TRUE(device->open);
  EXPECT_EQ(device->openedPath, "/dev/ttyS0");
  EXPECT_FALSE(settingsExist());
  // Closing writes the settings file with the defaults in use, although no file was read.
  form->close();
  EXPECT_TRUE(messages->shown.empty());  // the close box asks nothing
  EXPECT_EQ(readSettings(), "[Main]\nCOMPort=COM1\nBaudrate=9600\n");
  EXPECT_FALSE(device->open);
}

TEST_F(MainWindow, PortListPanelText) {
  struct Case {
    std::vector<std::string> ports;
    const char* text;
  } cases[] = {
      {{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"},
       "COM Ports:  COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM"},
      {{"COM2", "COM10", "com1"}, "COM Ports:  com1 COM10 COM2 "},
      {{}, "COM Ports:  "},
  };
  // The first case is cut at 50 characters: "COM Ports:  " is 12, the seven names with their
  // spaces take 35 and the last name keeps only 3. The second case sorts ignoring case, character
  // by character, so com1 precedes COM10 and COM10 precedes COM2.
  for (const Case& c : cases) {
    createOnFakeDevice(c.ports);
    showWindow();
    EXPECT_EQ(panel(*form, 1), c.text);
    form.reset();
  }
}

TEST_F(MainWindow, SettingsFileCases) {
  struct Case {
    const char* file;
    const char* panel0;
    const char* errorBox;  // "" for none
    const char* savedOnClose;
  } cases[] = {
      {"[MAIN]\nbaudrate=115200\ncomport=COM3\n", " COM3 115200 8 None 1", "",
       "[MAIN]\nbaudrate=115200\ncomport=COM3\n"},
      {"[Main]\nCOMPort=COM2\nBaudrate=230400\n", " COM2 9600 8 None 1", "",
       "[Main]\nCOMPort=COM2\nBaudrate=230400\n"},
      {"[Main]\nCOMPort=\nBaudrate=9600\n", "  9600 8 None 1", "",
       "[Main]\nCOMPort=\nBaudrate=9600\n"},
      {"[Main]\nCOMPort=COM4\nBaudrate=$1C200\n", " COM4 115200 8 None 1", "",
       "[Main]\nCOMPort=COM4\nBaudrate=115200\n"},
      {"[Main]\nCOMPort=COM5\nBaudrate=fast\n", " COM1 9600 8 None 1",
       "'fast' is not a valid integer value.", "[Main]\nCOMPort=COM5\nBaudrate=fast\n"},
  };
  // Section and key names match in any case. A rate of 230400 shows as 9600 in the panel, yet it
  // is saved back as read. An empty port leaves two spaces. "$1C200" is read as hex 0x1C200 =
  // 115200 and saved in decimal. "fast" raises the error box, the panel keeps COM1 9600 and the
  // file keeps the value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    writeSettings(c.file);
    // Clearing the shared state makes each case a fresh run, so no port name carries over from the
    // case before.
    state = ProgramState{};  // a new run
    createOnFakeDevice();
    showWindow();
    EXPECT_EQ(panel(*form, 0), c.panel0);
    EXPECT_EQ(messages->texts(), c.errorBox[0] ? std::vector<QString>{c.errorBox}
                                               : std::vector<QString>{});
    form->close();
    EXPECT_EQ(readSettings(), c.savedOnClose);
    form.reset();
    messages->shown.clear();
  }
}

TEST_F(MainWindow, ABadRateLeavesThePortUnopenedAndShowsTheStandardErrorBox) {
  // An empty Baudrate fails the integer conversion, hence the empty quotes in the box text.
  writeSettings("[Main]\nBaudrate=\n");
  createOnFakeDevice();
  showWindow();
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_EQ(messages->shown[0].text, "'' is not a valid integer value.");
  EXPECT_EQ(messages->shown[0].caption, application.Title());
  EXPECT_EQ(messages->shown[0].flags, unsigned(MB_OK | MB_ICONERROR));
  EXPECT_FALSE(device->open);
  EXPECT_TRUE(form->isVisible());
}

// A signal closes the window from inside the start-up box's own loop; the
// box goes with the window, and the program's loop does not start.
TEST_F(MainWindow, AWindowClosedUnderAStartUpBoxEndsTheProgram) {
  // The real presenter runs each box in its own modal loop, which the timer below depends on. The
  // fixture's recorder is no longer the presenter, so messages is set to null.
  application.SetMessagePresenter(std::make_unique<QtMessagePresenter>());
  messages = nullptr;
  writeSettings("[Main]\nCOMPort=COM5\nBaudrate=fast\n");
  createOnFakeDevice();
  bool boxWasUp = false;
  // A zero-delay timer fires only once an event loop runs. Here that is the error box's loop
  // inside showWindow, so it sees the box up and closes the window beneath it.
  QTimer::singleShot(0, [&] {
    boxWasUp = QApplication::activeModalWidget() != nullptr;
    form->close();
  });
  // Failure only: a box left up is closed, a loop that runs on is ended.
  QTimer deadline;
  // Acts only after 15000 ms. It closes a box still up or ends application.Run with 99, so a
  // failure ends the test instead of hanging it.
  QObject::connect(&deadline, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
    else QCoreApplication::exit(99);
  });
  deadline.start(15000);
  QElapsedTimer shown;
  shown.start();
  showWindow();
  EXPECT_LT(shown.elapsed(), 15000) << "the box stayed up";
  EXPECT_TRUE(boxWasUp);
  EXPECT_FALSE(form->isVisible());
  // Run must return 0, not the deadline's 99.
  EXPECT_EQ(application.Run(), 0);
  // The file written on close keeps the bad rate as it was read.
  EXPECT_EQ(readSettings(), "[Main]\nCOMPort=COM5\nBaudrate=fast\n");
}

TEST_F(MainWindow, AnUnreadablePortListLoadsNothingAndClosingWritesNothing) {
  // Here the port list cannot be read. The error is reported, no port opens, and closing then
  // writes no settings file.
  createOnFakeDevice({}, true);
  showWindow();
  EXPECT_EQ(messages->texts(), std::vector<QString>{"Registry error (win error code: 2)"});
  EXPECT_EQ(panel(*form, 1), "COM Ports: ");
  EXPECT_FALSE(device->open);
  form->close();
  EXPECT_FALSE(settingsExist());
}

TEST_F(MainWindow, ClosingWithAnUnwritableFileReportsItAndClosesAllTheSame) {
  createOnFakeDevice();
  // This folder does not exist, so writing the settings on close fails.
  form->IniPath = (folder / "missing-folder" / "Tessik.INI").string();
  showWindow();
  form->close();
  // The failure is reported with the path, yet the window still hides and the port still closes.
  EXPECT_EQ(messages->texts(),
            std::vector<QString>{QString::fromStdString("Unable to write to " + form->IniPath + ".")});
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(device->open);
}

TEST_F(MainWindow, ExitAsksAndCancelLeavesEverythingAsItWas) {
  createOnFakeDevice();
  showWindow();
  // The recording presenter answers the next box with Cancel.
  messages->answers = {IDCANCEL};
  QTest::keyClick(form.get(), Qt::Key_X, Qt::AltModifier);
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_EQ(messages->shown[0].text, "You want really stop this program ?");
  EXPECT_EQ(messages->shown[0].caption, "Stop this program");
  EXPECT_EQ(messages->shown[0].flags, unsigned(MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL));
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(device->open);
  // Cancel leaves everything unchanged: the settings are written only when the program actually
  // stops.
  EXPECT_FALSE(settingsExist());

  form->Exit1->trigger();  // OK this time
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(device->open);
  EXPECT_EQ(readSettings(), "[Main]\nCOMPort=COM1\nBaudrate=9600\n");
}

TEST_F(MainWindow, CheckBoxesDriveTheLines) {
  createOnFakeDevice();
  showWindow();
  // Each click toggles its box and the matching line. DTR clicked twice ends low while RTS stays
  // high.
  QTest::mouseClick(form->CB_DTR, Qt::LeftButton);
  EXPECT_TRUE(device->dtr);
  EXPECT_FALSE(device->rts);
  QTest::mouseClick(form->CB_RTS, Qt::LeftButton);
  QTest::mouseClick(form->CB_DTR, Qt::LeftButton);
  EXPECT_FALSE(device->dtr);
  EXPECT_TRUE(device->rts);
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(MainWindow, ACheckBoxOnAClosedPortReportsAndStaysAsClicked) {
  // Opening the device fails with ENOENT, so the port stays closed for the whole test.
  device->openError = ENOENT;
  createOnFakeDevice();
  showWindow();
  QTest::mouseClick(form->CB_DTR, Qt::LeftButton);
  // Setting a line on the closed port fails with code 9, and the box keeps the state the click
  // gave it.
  EXPECT_EQ(messages->texts(),
            std::vector<QString>{"EscapeCommFunction function failed (win error code: 9)"});
  EXPECT_TRUE(form->CB_DTR->isChecked());
}

TEST_F(MainWindow, OpensAPseudoTerminalNamedByItsPath) {
  PseudoTerminal pty;
  // The settings name the pseudo-terminal's path instead of a COM name, and panel 0 shows that
  // path.
  writeSettings("[Main]\nCOMPort=" + pty.slavePath() + "\nBaudrate=115200\n");
  createOnRealDevice();
  showWindow();
  EXPECT_TRUE(form->ComPort1->Connected());
  EXPECT_EQ(panel(*form, 0), QString::fromStdString(" " + pty.slavePath() + " 115200 8 None 1"));
}

TEST(StandardErrorBox, AddsAFullStopAfterCharactersThatSortAfterIt) {
  // Each message is judged by its last character. ')' and '-' sort before '.', and '.' does not
  // sort after itself, so these are unchanged. 'r' and '?' sort after it and gain a full stop. An
  // empty text stays empty.
  const std::pair<QString, QString> cases[] = {
      {"Registry error", "Registry error."}, {"code: 2)", "code: 2)"}, {"Done.", "Done."},
      {"Why?", "Why?."},                     {"", ""},                  {"a-", "a-"},
  };
  for (const auto& [message, shown] : cases)
    EXPECT_EQ(TApplication::StandardErrorText(message), shown) << message.toStdString();
}

TEST(ApplicationTitle, FollowsTheExecutableName) {
  // The directory is dropped and the name is cut at its first dot, so the dot in /a.b does not
  // count. The casing of the three results is checked as given.
  EXPECT_EQ(TApplication::TitleForExecutable("/opt/x/ABC_Def.Exe"), "Abc_def");
  EXPECT_EQ(TApplication::TitleForExecutable("/usr/bin/Tessik"), "Tessik");
  EXPECT_EQ(TApplication::TitleForExecutable("/a.b/tessik.bin.old"), "tessik");
}

}  // namespace

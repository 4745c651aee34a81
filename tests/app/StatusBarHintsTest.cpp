// What the status bar tells on hovering: the port's full text and state, the
// web address, and a pointing hand over the part that answers a click.

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include "AppFixture.h"
#include "PosixSerialDevice.h"
#include "PseudoTerminal.h"
#include "TComSetupFrm.h"
#include "TStatusBar.h"

namespace {

class StatusBarHints : public AppFixture {
protected:
  QString portToolTip() const { return form->StatusBar1->PanelToolTip(0); }
  QString expectedToolTip(const std::string& port, const char* state) const {
    return QString::fromStdString(port + " 9600 8 None 1\n") + state;
  }
  // The tooltip as the user reads it, whatever markup carries it.
  static QString shownToolTip() {
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    return shown.toPlainText();
  }
  void hoverPanel(int index) const {
    const QPoint at = form->StatusBar1->PanelRect(index).center();
    QHelpEvent event(QEvent::ToolTip, at, form->StatusBar1->mapToGlobal(at));
    QApplication::sendEvent(form->StatusBar1, &event);
  }
  // Presses OK in the setup dialog once it is up.
  void runSetupWithOk() {
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<TComSetupFrm*>(QApplication::activeModalWidget()))
        dialog->OkButton()->click();
    });
    QTest::keyClick(form.get(), Qt::Key_F2);
  }
};

TEST_F(StatusBarHints, PortToolTipNamesWhyTheOpenFailedAndFollowsTheState) {
  PseudoTerminal terminal;
  auto holder =
      std::make_unique<TComPort>(std::make_unique<PosixSerialDevice>(portSources.sources), lister);
  holder->SetPort(terminal.slavePath());
  holder->Open();  // holds the terminal exclusively
  writeSettings("[Main]\nCOMPort=" + terminal.slavePath() + "\n");
  createOnRealDevice();
  showWindow();
  ASSERT_FALSE(form->ComPort1->Connected());
  EXPECT_EQ(form->ComPort1->LastOpenError(), EBUSY);
  EXPECT_EQ(portToolTip(),
            expectedToolTip(terminal.slavePath(), "closed: Device or resource busy"));

  holder->Close();
  runSetupWithOk();
  ASSERT_TRUE(form->ComPort1->Connected());
  EXPECT_EQ(form->ComPort1->LastOpenError(), 0);
  EXPECT_EQ(portToolTip(), expectedToolTip(terminal.slavePath(), "open"));

  messages->answers = {IDCANCEL};
  form->Exit1->trigger();
  EXPECT_EQ(portToolTip(), expectedToolTip(terminal.slavePath(), "open"));
  form->Exit1->trigger();
  EXPECT_EQ(portToolTip(), expectedToolTip(terminal.slavePath(), "closed"));
}

TEST_F(StatusBarHints, SetupThatCannotReopenShowsTheReason) {
  createOnFakeDevice({"ttyS0"});
  showWindow();
  EXPECT_EQ(portToolTip(), expectedToolTip("COM1", "open"));
  device->openError = ENOENT;
  runSetupWithOk();
  EXPECT_EQ(messages->texts(), std::vector<QString>{"Unable to open com port (win error code: 2)"});
  EXPECT_EQ(portToolTip(), expectedToolTip("COM1", "closed: No such file or directory"));
}

TEST_F(StatusBarHints, ToolTipEventShowsThePanelsOwnText) {
  createOnFakeDevice();
  showWindow();
  TStatusBar* bar = form->StatusBar1;
  const std::pair<int, QString> panels[] = {
      {0, expectedToolTip("COM1", "open")},
      {2, "http://" + bar->PanelText(2)},  // the address the link opens
  };
  for (const auto& [index, text] : panels) {
    const QPoint at = bar->PanelRect(index).center();
    QHelpEvent event(QEvent::ToolTip, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
    EXPECT_EQ(shownToolTip(), text) << index;
  }
  const QPoint portList = bar->PanelRect(1).center();
  QHelpEvent event(QEvent::ToolTip, portList, bar->mapToGlobal(portList));
  QApplication::sendEvent(bar, &event);
  EXPECT_FALSE(event.isAccepted());  // no tooltip of its own
}

TEST_F(StatusBarHints, SettingsThatCannotBeLoadedLeaveThePortShownClosed) {
  writeSettings("[Main]\nBaudrate=fast\n");
  createOnFakeDevice();
  showWindow();
  ASSERT_EQ(messages->texts(), std::vector<QString>{"'fast' is not a valid integer value."});
  EXPECT_EQ(portToolTip(), expectedToolTip("COM1", "closed"));
}

// A port name from the settings file is shown as it is written, never as markup.
TEST_F(StatusBarHints, PortToolTipShowsMarkupAsPlainText) {
  writeSettings("[Main]\nCOMPort=<b>bold</b>&lt;\n");
  createOnFakeDevice();
  showWindow();
  hoverPanel(0);
  EXPECT_EQ(shownToolTip().section('\n', 0, 0), "<b>bold</b>&lt; 9600 8 None 1");
}

TEST_F(StatusBarHints, PointerIsAHandOnlyWhereAClickAnswers) {
  createOnFakeDevice();
  showWindow();
  const std::pair<int, Qt::CursorShape> positions[] = {
      {100, Qt::ArrowCursor}, {370, Qt::ArrowCursor}, {371, Qt::PointingHandCursor},
      {479, Qt::PointingHandCursor}, {480, Qt::ArrowCursor}, {300, Qt::ArrowCursor}};
  for (const auto& [x, shape] : positions) {
    const QPointF at(x, 10);
    QMouseEvent move(QEvent::MouseMove, at, form->StatusBar1->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form->StatusBar1, &move);
    EXPECT_EQ(form->StatusBar1->cursor().shape(), shape) << x;
  }
}

}  // namespace

// The Help menu, F1 on menu items and the web link in the status bar.

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "AppFixture.h"
#include "THelpViewer.h"
#include "TStatusBar.h"

namespace {

class HelpAndLink : public AppFixture {
protected:
  void SetUp() override {
    application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
    // The opener only records each address it is given, so the tests can check which address would
    // have opened without starting a browser.
    application.SetUrlOpener([this](const QUrl& url) { opened.push_back(url.toString()); });
    createOnFakeDevice();
    showWindow();
  }
  THelpViewer& viewer() { return application.HelpViewer(); }
  // Panel 2 holds the host name that the connect prompt and the opened address are both built
  // from.
  QString host() const { return form->StatusBar1->PanelText(2); }

  std::vector<QString> opened;
};

TEST_F(HelpAndLink, MenuCommandsReachTheViewer) {
  form->Contents1->trigger();
  EXPECT_TRUE(viewer().isVisible());
  EXPECT_EQ(viewer().page(), THelpViewer::Page::Contents);

  form->helpIndex1->trigger();
  EXPECT_TRUE(viewer().isSearchActive());

  form->About1->trigger();
  EXPECT_EQ(viewer().page(), THelpViewer::Page::Topic);
  // About opens the viewer on context 9999 instead of showing a message box, which is why no
  // message is expected.
  EXPECT_EQ(viewer().currentContext(), 9999);
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(HelpAndLink, F1OnAHighlightedItemShowsItsTopic) {
  struct Case {
    QMenu* menu;
    QAction* item;
    int context;
  } cases[] = {
      {form->SetCom1, form->Communication1, 1240},
      {form->Help, form->About1, 0},
  };
  for (const Case& c : cases) {
    c.menu->popup(QPoint(0, 0));
    c.menu->setActiveAction(c.item);
    QTest::keyClick(c.menu, Qt::Key_F1);
    // A context of 0 marks an item that has no topic of its own, so F1 on it falls back to the
    // contents page.
    if (c.context == 0) {
      EXPECT_EQ(viewer().page(), THelpViewer::Page::Contents);
    } else {
      EXPECT_EQ(viewer().page(), THelpViewer::Page::Topic);
      EXPECT_EQ(viewer().currentContext(), c.context);
    }
  }
}

// The viewer is a window of its own; it must not keep the program alive.
TEST_F(HelpAndLink, ClosingTheWindowWithTheViewerOpenEndsTheProgram) {
  form->About1->trigger();
  ASSERT_TRUE(viewer().isVisible());
  QTimer watchdog;  // a program that lives on is stopped here, with code 1
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(1); });
  watchdog.start(30000);
  // The close is queued so that it runs inside the loop that exec starts. exec returns 0 only if
  // closing the form ends the program, and it returns 1 if the watchdog fires first.
  QTimer::singleShot(0, form.get(), [this] { form->close(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(viewer().isVisible());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(HelpAndLink, AMissingHelpFileIsReportedByTheViewerAlone) {
  application.SetHelpFile(QStringLiteral("/nonexistent/TESSIK.HLP"));
  form->About1->trigger();
  // With the help file missing, the viewer shows its own message page and no message box appears.
  EXPECT_EQ(viewer().page(), THelpViewer::Page::Message);
  EXPECT_FALSE(viewer().messageText().isEmpty());
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(HelpAndLink, OnlyTheRightEndOfTheStatusBarAsksToConnect) {
  struct Case {
    int x;
    Qt::MouseButton button;
    bool asks;
  } cases[] = {{370, Qt::LeftButton, false}, {371, Qt::LeftButton, true},
               {479, Qt::LeftButton, true},  {480, Qt::LeftButton, false},
               {420, Qt::RightButton, true}, {100, Qt::LeftButton, false}};
  for (const Case& c : cases) {
    messages->shown.clear();
    // Each press is answered with Cancel, so no case opens an address.
    messages->answers = {IDCANCEL};
    QTest::mousePress(form->StatusBar1, c.button, {}, QPoint(c.x, 10));
    EXPECT_EQ(messages->shown.size(), c.asks ? 1u : 0u) << c.x;
  }
  EXPECT_TRUE(opened.empty());  // Cancel opens nothing
}

TEST_F(HelpAndLink, OkOpensTheMakersSite) {
  EXPECT_FALSE(host().isEmpty());
  QTest::mousePress(form->StatusBar1, Qt::LeftButton, {}, QPoint(400, 10));
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_EQ(messages->shown[0].text, "Do you want to connect with " + host() + " ?");
  EXPECT_EQ(messages->shown[0].caption, "Internet connection");
  EXPECT_EQ(messages->shown[0].flags, unsigned(MB_OKCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(opened, std::vector<QString>{"http://" + host()});
}

}  // namespace

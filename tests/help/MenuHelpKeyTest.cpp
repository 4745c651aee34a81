#include "MenuHelpKey.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <vector>

namespace {

// A window with the program's menu layout and its help contexts.
class MenuHelp : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensureTestApplication(); }

  void SetUp() override {
    bar = window.menuBar();
    exit = addItem(bar, "Exit", 1000);
    rs232 = bar->addMenu("RS232");
    MenuHelpKey::setHelpContext(rs232->menuAction(), 1200);
    setup = addItem(rs232, "Setup", 1240);
    help = bar->addMenu("Help");
    MenuHelpKey::setHelpContext(help->menuAction(), 0);
    contents = addItem(help, "&Contents", 0);
    help->addSeparator();
    about = addItem(help, "&About", 0);

    new MenuHelpKey(bar, [this](int context) { requests.push_back(context); });

    // Menus added after the key was installed are served too.
    late = help->addMenu("Later");
    lateItem = addItem(late, "Late item", 77);
    unmarked = rs232->addAction("No context");

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  static QAction* addItem(QWidget* parent, const char* caption, int context) {
    auto* action = new QAction(QString::fromLatin1(caption), parent);
    parent->addAction(action);
    MenuHelpKey::setHelpContext(action, context);
    return action;
  }

  // Opens the menu from the bar and highlights item (none when null).
  void highlight(QMenu* menu, QAction* item) {
    bar->setActiveAction(menu->menuAction());
    ASSERT_TRUE(menu->isVisible());
    if (item) menu->setActiveAction(item);
  }

  QMainWindow window;
  QMenuBar* bar = nullptr;
  QMenu *rs232 = nullptr, *help = nullptr, *late = nullptr;
  QAction *exit = nullptr, *setup = nullptr, *contents = nullptr, *about = nullptr;
  QAction *lateItem = nullptr, *unmarked = nullptr;
  std::vector<int> requests;
};

TEST_F(MenuHelp, F1OnAHighlightedItemOfAnOpenMenu) {
  struct Case {
    QMenu* menu;
    QAction* item;
    int context;
  };
  for (const Case& c : {Case{rs232, setup, 1240}, Case{help, contents, 0}, Case{help, about, 0},
                        Case{rs232, unmarked, 0}}) {
    requests.clear();
    highlight(c.menu, c.item);
    QTest::keyClick(c.menu, Qt::Key_F1);
    EXPECT_EQ(requests, std::vector<int>{c.context}) << c.item->text().toStdString();
    EXPECT_FALSE(c.menu->isVisible()) << "the menu closes for the help";
  }
}

TEST_F(MenuHelp, AnOpenMenuWithNothingHighlightedStandsForItsTitle) {
  highlight(rs232, nullptr);
  ASSERT_EQ(rs232->activeAction(), nullptr);
  QTest::keyClick(rs232, Qt::Key_F1);
  EXPECT_EQ(requests, std::vector<int>{1200});
}

TEST_F(MenuHelp, F1OnTheHighlightedItemOfTheMenuBar) {
  bar->setActiveAction(exit);
  ASSERT_EQ(bar->activeAction(), exit);
  QTest::keyClick(bar, Qt::Key_F1);
  EXPECT_EQ(requests, std::vector<int>{1000});
}

TEST_F(MenuHelp, SubmenusAddedLaterAreWatched) {
  highlight(help, late->menuAction());
  late->popup(QPoint(10, 10));
  late->setActiveAction(lateItem);
  QTest::keyClick(late, Qt::Key_F1);
  EXPECT_EQ(requests, std::vector<int>{77});
  EXPECT_FALSE(late->isVisible());
  EXPECT_FALSE(help->isVisible());
}

TEST_F(MenuHelp, OtherKeysAndNoHighlightDoNothing) {
  highlight(rs232, setup);
  QTest::keyClick(rs232, Qt::Key_F1, Qt::ShiftModifier);
  QTest::keyClick(rs232, Qt::Key_F2);
  EXPECT_TRUE(requests.empty());
  QTest::keyClick(rs232, Qt::Key_Escape);
  QTest::keyClick(bar, Qt::Key_Escape);

  ASSERT_EQ(bar->activeAction(), nullptr);
  QTest::keyClick(bar, Qt::Key_F1);
  EXPECT_TRUE(requests.empty());
}

TEST_F(MenuHelp, F1OnAMenuItemWinsOverAnF1Shortcut) {
  int shortcutRuns = 0;
  QAction helpShortcut("Help");
  helpShortcut.setShortcut(Qt::Key_F1);
  helpShortcut.setShortcutContext(Qt::ApplicationShortcut);
  window.addAction(&helpShortcut);
  QObject::connect(&helpShortcut, &QAction::triggered, [&] { ++shortcutRuns; });

  highlight(rs232, setup);
  QTest::keyClick(rs232, Qt::Key_F1);
  EXPECT_EQ(requests, std::vector<int>{1240});
  EXPECT_EQ(shortcutRuns, 0);

  QTest::keyClick(&window, Qt::Key_F1);  // no menu open: the shortcut's turn
  EXPECT_EQ(shortcutRuns, 1);
  EXPECT_EQ(requests, std::vector<int>{1240});
}

TEST_F(MenuHelp, ContextOfAnActionWithoutOneIsZero) {
  EXPECT_EQ(MenuHelpKey::helpContextOf(unmarked), 0);
  EXPECT_EQ(MenuHelpKey::helpContextOf(nullptr), 0);
  EXPECT_EQ(MenuHelpKey::helpContextOf(setup), 1240);
  EXPECT_EQ(setup->property("helpContext").toInt(), 1240);
}

}  // namespace

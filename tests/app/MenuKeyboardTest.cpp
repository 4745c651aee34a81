// The menu bar from the keyboard: a lone Alt or F10 highlights its first item,
// arrows and Enter then move and choose; Alt+X stays the Exit shortcut.

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "AppFixture.h"
#include "THelpViewer.h"

namespace {

// One way of opening the menu bar from the keyboard. Its name becomes the suffix of the
// parameterised tests.
struct Opener {
  const char* name;
  void (*press)(QWidget* target);
};

// Alt is pressed and released with no key between. The press carries the Alt modifier and the
// release carries none.
void loneAlt(QWidget* target) {
  QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
}

// Some systems report the Alt key's own press without the Alt modifier.
void loneAltWithoutModifier(QWidget* target) {
  QTest::keyPress(target, Qt::Key_Alt, Qt::NoModifier);
  QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
}

void f10(QWidget* target) { QTest::keyClick(target, Qt::Key_F10); }

// Each opener runs all three parameterised tests below.
const Opener kOpeners[] = {
    {"LoneAlt", loneAlt}, {"LoneAltWithoutModifier", loneAltWithoutModifier}, {"F10", f10}};

class MenuKeyboard : public AppFixture {
protected:
  // The help file is set so the Help menu's entries open the viewer. Focus starts on CB_DTR so the
  // tests can check it returns there. processEvents lets activation and focus take effect before
  // the first key.
  void SetUp() override {
    application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
    createOnFakeDevice();
    showWindow();
    QApplication::setActiveWindow(form.get());
    form->CB_DTR->setFocus();
    QApplication::processEvents();
  }

  QMenuBar* bar() { return form->menuBar(); }
  // Keys go where the keyboard is: an open menu, else the focused widget.
  static QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::focusWidget();
  }
  static void key(Qt::Key k) { QTest::keyClick(keyTarget(), k); }
  // The captions of the top-level entries, compared before and after opening to show that the bar
  // is left unchanged.
  std::vector<QString> captions() {
    std::vector<QString> texts;
    for (QAction* action : bar()->actions()) texts.push_back(action->text());
    return texts;
  }
};

class MenuKeyboardOpener : public MenuKeyboard, public testing::WithParamInterface<Opener> {};

TEST_P(MenuKeyboardOpener, HighlightsTheFirstItemAndEnterChoosesIt) {
  const std::vector<QString> before = captions();
  GetParam().press(keyTarget());
  EXPECT_TRUE(bar()->hasFocus());
  // Exit is the first top-level entry, so it is the one highlighted.
  EXPECT_EQ(bar()->activeAction(), form->Exit1);
  EXPECT_EQ(captions(), before);

  messages->answers = {IDCANCEL};
  // Return triggers the highlighted Exit. Its question box is answered with Cancel, so the window
  // stays.
  key(Qt::Key_Return);
  ASSERT_EQ(messages->texts(), std::vector<QString>{"You want really stop this program ?"});
  EXPECT_TRUE(form->isVisible());
}

TEST_P(MenuKeyboardOpener, ArrowsReachTheHelpMenu) {
  GetParam().press(keyTarget());
  // Right moves along the bar in its order: Exit, RS232, 1-Wire, Help.
  key(Qt::Key_Right);
  EXPECT_EQ(bar()->activeAction(), form->SetCom1->menuAction());
  key(Qt::Key_Right);
  EXPECT_EQ(bar()->activeAction(), form->OneWire1->menuAction());
  key(Qt::Key_Right);
  EXPECT_EQ(bar()->activeAction(), form->Help->menuAction());
  // Down opens Help with its first entry highlighted. A second Down reaches the index, and Return
  // then opens the help viewer's search.
  key(Qt::Key_Down);
  ASSERT_TRUE(form->Help->isVisible());
  EXPECT_EQ(form->Help->activeAction(), form->Contents1);
  key(Qt::Key_Down);
  EXPECT_EQ(form->Help->activeAction(), form->helpIndex1);
  key(Qt::Key_Return);
  EXPECT_TRUE(application.HelpViewer().isSearchActive());
  EXPECT_TRUE(messages->shown.empty());
}

TEST_P(MenuKeyboardOpener, PressedAgainOrEscGivesTheKeyboardBack) {
  GetParam().press(keyTarget());
  ASSERT_TRUE(bar()->hasFocus());
  // The same key a second time releases the bar and gives focus back to CB_DTR, as Escape does
  // below.
  GetParam().press(keyTarget());
  EXPECT_EQ(bar()->activeAction(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), form->CB_DTR);

  GetParam().press(keyTarget());
  key(Qt::Key_Escape);
  EXPECT_EQ(bar()->activeAction(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), form->CB_DTR);
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeyboardOpener, testing::ValuesIn(kOpeners),
                         [](const testing::TestParamInfo<Opener>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MenuKeyboard, AltWithAnotherKeyIsNoMenuKey) {
  messages->answers = {IDCANCEL};
  // Alt is held while X is clicked, so its release ends no lone Alt. The Exit question comes up
  // and the bar is not taken.
  QTest::keyPress(keyTarget(), Qt::Key_Alt, Qt::AltModifier);
  QTest::keyClick(keyTarget(), Qt::Key_X, Qt::AltModifier);
  QTest::keyRelease(keyTarget(), Qt::Key_Alt, Qt::NoModifier);
  EXPECT_EQ(messages->texts(), std::vector<QString>{"You want really stop this program ?"});
  EXPECT_EQ(bar()->activeAction(), nullptr);
  EXPECT_FALSE(bar()->hasFocus());
}

// Shift+F10 opens the focused edit box's own menu, as the Menu key does.
TEST_F(MenuKeyboard, ShiftF10OpensTheContextMenuOfTheFocusedEditBox) {
  const std::pair<QLineEdit*, QString> boxes[] = {{form->Edit1, "Select All\tCtrl+A"},
                                                  {form->Edit2, "Copy &ROM code"}};
  for (const auto& [box, entry] : boxes) {
    SCOPED_TRACE(entry.toStdString());
    QApplication::setActiveWindow(form.get());  // offscreen, a closed menu leaves none active
    box->setFocus();
    QStringList captions;
    // Armed before the key is sent, this timer runs inside the context menu's own loop. It reads
    // the entries and closes the menu; if no menu is up, it leaves captions empty.
    QTimer::singleShot(0, [&captions] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* action : menu->actions()) captions << action->text();
      menu->close();
    });
    QTest::keyClick(box, Qt::Key_F10, Qt::ShiftModifier);
    // Some menus pop up later.
    ASSERT_TRUE(QTest::qWaitFor([&captions] { return !captions.isEmpty(); })) << "no context menu came up";
    // Edit1 shows Qt's standard entries, while Edit2 shows the window's own Copy ROM code entry.
    EXPECT_TRUE(captions.contains(entry)) << captions.join('|').toStdString();
  }
  EXPECT_EQ(bar()->activeAction(), nullptr);  // F10 alone would have taken the menu bar
}

}  // namespace

/*
 * Drives a THelpViewer through its public requests and its named child widgets, using a small help
 * file written into a fresh temporary folder for each test. The fixture writes the sample text and
 * points the viewer at it. Tests may later rewrite or delete that file, because the viewer is
 * expected to read it again on every request. A table of command cases feeds one parameterized
 * test that checks the page, context, search state and selected contents entry. The other tests
 * cover the contents list, the single window, messages shown in the window, search, links and
 * back/forward history.
 */
#include "HelpCommands.h"
#include "THelpViewer.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <functional>

namespace {

// Each topic opens with a line of the form === number title ===. The numbers are the contexts the
// tests request, 100 comes first, and topic 1000 links to 1240 so the link tests have a target.
// "baud rate" occurs only in topics 1240 and 700, and the settings file name only in 700; the
// search tests count on both.
const char* const sampleHelp =
    "=== 100 Overview ===\n<p>What the tool does.</p>\n"
    "=== 1000 Exit ===\n<p>Ends the program. See <a href=\"#1240\">Setup</a>.</p>\n"
    "=== 1200 RS232 menu ===\n<p>The serial port's menu.</p>\n"
    "=== 1240 RS232 -> Setup ===\n<p>Port, baud rate and line format.</p>\n"
    "=== 700 Settings file ===\n<p>The baud rate is kept in Tessik.INI.</p>\n"
    "=== 9999 About Tessik Reader ===\n<p>Tessik Reader, version 1.0.</p>\n";

class HelpViewer : public testing::Test {
 protected:
  // The viewer is a widget, so a QApplication must exist before any fixture builds one; once per
  // suite is enough because the helper never destroys it.
  static void SetUpTestSuite() { ensureTestApplication(); }

  void SetUp() override {
    // Each test gets its own temporary folder, so a fixed file name cannot collide between tests.
    path = dir.filePath("TESSIK.HLP");
    writeHelp(sampleHelp);
    viewer.setHelpFile(path);
  }

  void writeHelp(const QByteArray& content) {
    QFile file(path);
    // ASSERT inside a void helper only returns from writeHelp; the calling test goes on running
    // after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }

  template <typename T>
  T* part(const char* name) {
    // Widgets are found by object name, so renaming one in the viewer breaks these tests; the
    // expectation reports which name was not found.
    T* widget = viewer.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Counts the top-level widgets that are help viewers, so a test can show that repeated requests
  // reuse one window instead of opening more.
  static int viewerWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<THelpViewer*>(w)) ++count;
    return count;
  }

  // Declared before viewer, so the folder is destroyed after the viewer, since members are
  // destroyed in reverse order.
  QTemporaryDir dir;
  QString path;
  THelpViewer viewer;
};

// One row of the command table: send drives the viewer, and the remaining fields give the page,
// context and search state expected afterwards. Context 0 is expected whenever no topic is shown.
struct CommandCase {
  const char* name;
  std::function<void(THelpViewer&)> send;
  THelpViewer::Page page;
  int context;
  bool search;
};

// Besides single commands, the sequences show that opening search keeps the current topic and that
// asking for the contents closes the search.
const CommandCase commandCases[] = {
    {"FinderShowsContents", [](THelpViewer& v) { v.helpCommand(HELP_FINDER, {}); },
     THelpViewer::Page::Contents, 0, false},
    {"ForceFileShowsFirstTopic", [](THelpViewer& v) { v.helpCommand(HELP_FORCEFILE, {}); },
     THelpViewer::Page::Topic, 100, false},
    {"SearchMacroOpensSearch", [](THelpViewer& v) { v.helpCommand(HELP_COMMAND, "SEARCH()"); },
     THelpViewer::Page::Nothing, 0, true},
    {"MacroFromFixedBuffer",
     [](THelpViewer& v) {
       // The macro sits at the start of a 256-byte zero-filled buffer, so this case passes only if
       // the trailing NULs are ignored when the macro is parsed.
       std::string buffer(256, '\0');
       buffer.replace(0, 8, "SEARCH()");
       v.helpCommand(HELP_COMMAND, buffer);
     },
     THelpViewer::Page::Nothing, 0, true},
    {"MacroNameIgnoresCase", [](THelpViewer& v) { v.helpCommand(HELP_COMMAND, " search( ) "); },
     THelpViewer::Page::Nothing, 0, true},
    {"IndexSequence",
     [](THelpViewer& v) {
       // Force-file shows topic 100 first; the search macro that follows must open the search
       // without leaving that topic.
       v.helpCommand(HELP_FORCEFILE, {});
       v.helpCommand(HELP_COMMAND, "SEARCH()");
     },
     THelpViewer::Page::Topic, 100, true},
    {"AboutTopic", [](THelpViewer& v) { v.showContext(9999); }, THelpViewer::Page::Topic, 9999, false},
    {"ExitTopic", [](THelpViewer& v) { v.showContext(1000); }, THelpViewer::Page::Topic, 1000, false},
    {"RS232Topic", [](THelpViewer& v) { v.showContext(1200); }, THelpViewer::Page::Topic, 1200, false},
    {"SetupTopic", [](THelpViewer& v) { v.showContext(1240); }, THelpViewer::Page::Topic, 1240, false},
    {"ContextZeroIsContents", [](THelpViewer& v) { v.showContext(0); },
     THelpViewer::Page::Contents, 0, false},
    {"ContextCommandWithNumber", [](THelpViewer& v) { v.helpCommand(HELP_CONTEXT, "1240"); },
     THelpViewer::Page::Topic, 1240, false},
    {"SearchAfterTopicKeepsTopic",
     [](THelpViewer& v) {
       // The topic shown before the search must still be current once the search is open.
       v.showContext(1200);
       v.helpCommand(HELP_COMMAND, "SEARCH()");
     },
     THelpViewer::Page::Topic, 1200, true},
    {"ContentsAfterSearchLeavesSearch",
     [](THelpViewer& v) {
       // The search is opened directly, then HELP_FINDER must switch to the contents and leave
       // search inactive.
       v.openSearch();
       v.helpCommand(HELP_FINDER, {});
     },
     THelpViewer::Page::Contents, 0, false},
};

// Prints only the case name, so gtest never tries to dump the std::function member.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class HelpViewerCommand : public HelpViewer, public testing::WithParamInterface<CommandCase> {};

// For topic cases, the expected title comes from the freshly loaded file. It must match the
// current title, the rendered text and the selected contents entry, so all three views stay in
// step.
TEST_P(HelpViewerCommand, ShowsTheRightThing) {
  const CommandCase& c = GetParam();
  c.send(viewer);
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.page(), c.page);
  EXPECT_EQ(viewer.currentContext(), c.context);
  EXPECT_EQ(viewer.isSearchActive(), c.search);
  // A non-empty message means the request failed, and the text is streamed so the failure shows
  // why.
  EXPECT_TRUE(viewer.messageText().isEmpty()) << viewer.messageText().toStdString();
  if (c.page == THelpViewer::Page::Topic) {
    const HelpTopic* topic = viewer.file().find(c.context);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(viewer.currentTitle(), topic->title);
    EXPECT_TRUE(part<QTextBrowser>("topicView")->toPlainText().contains(topic->title));
    QListWidgetItem* selected = part<QListWidget>("contentsList")->currentItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->text(), topic->title);
  }
}

// Test names come from the case names, so the names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Commands, HelpViewerCommand, testing::ValuesIn(commandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelpViewer, ContentsListsEveryTopic) {
  viewer.showContents();
  EXPECT_EQ(viewer.currentTitle(), "Contents");
  auto* list = part<QListWidget>("contentsList");
  // One entry per topic, in file order rather than by number: 700 follows 1240 because it does in
  // the file.
  ASSERT_EQ(list->count(), 6);
  EXPECT_EQ(list->item(0)->text(), "Overview");
  EXPECT_EQ(list->item(5)->text(), "About Tessik Reader");
  const QString page = part<QTextBrowser>("topicView")->toPlainText();
  for (const char* title : {"Overview", "RS232 -> Setup", "About Tessik Reader"})
    EXPECT_TRUE(page.contains(QLatin1String(title))) << title;

  // Item 3 in file order is "RS232 -> Setup", so clicking it must show context 1240.
  list->itemClicked(list->item(3));
  EXPECT_EQ(viewer.currentContext(), 1240);
}

TEST_F(HelpViewer, OneWindowServesEveryRequest) {
  // Hidden, minimized and repeated requests must all bring back this same top-level window, shown
  // and restored, with its fixed title.
  viewer.showContext(1000);
  viewer.hide();
  viewer.helpCommand(HELP_FINDER, {});
  EXPECT_TRUE(viewer.isVisible());
  viewer.showMinimized();
  viewer.showContext(9999);
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_FALSE(viewer.isMinimized());
  viewer.helpCommand(HELP_COMMAND, "SEARCH()");
  EXPECT_EQ(viewerWindows(), 1);
  EXPECT_TRUE(viewer.isWindow());
  EXPECT_EQ(viewer.windowTitle(), "Tessik Reader Help");
}

TEST_F(HelpViewer, AViewerWithAParentIsAWindowOfItsOwn) {
  QWidget owner;
  // Even with a parent the viewer must be a window of its own; owner deletes it when owner leaves
  // scope.
  auto* child = new THelpViewer(&owner);
  EXPECT_TRUE(child->isWindow());
}

TEST_F(HelpViewer, UnknownTopicIsReportedInTheWindow) {
  // An unknown number becomes a message page inside the viewer, not a modal dialog, and the
  // contents list stays filled.
  viewer.showContext(4321);
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.page(), THelpViewer::Page::Message);
  EXPECT_EQ(viewer.currentContext(), 0);
  EXPECT_TRUE(viewer.messageText().contains("The topic does not exist"));
  EXPECT_TRUE(viewer.messageText().contains("4321"));
  EXPECT_EQ(part<QListWidget>("contentsList")->count(), 6);  // contents still at hand
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HelpViewer, UnknownRequestsAreReportedInTheWindow) {
  // Unrecognised macros, command codes and non-numeric context arguments each give a message
  // quoting what was received; the command code is expected in decimal, as QString::number writes
  // it.
  viewer.helpCommand(HELP_COMMAND, "JumpId(`x')");
  EXPECT_EQ(viewer.page(), THelpViewer::Page::Message);
  EXPECT_TRUE(viewer.messageText().contains("JumpId(`x')"));
  EXPECT_FALSE(viewer.isSearchActive());

  viewer.helpCommand(0x7777, {});
  EXPECT_TRUE(viewer.messageText().contains(QString::number(0x7777)));

  viewer.helpCommand(HELP_CONTEXT, "twelve");
  EXPECT_TRUE(viewer.messageText().contains("twelve"));
}

TEST_F(HelpViewer, QuitHidesTheWindow) {
  // The topic makes the window visible first, so the check below shows that HELP_QUIT hid it.
  viewer.showContext(1000);
  viewer.helpCommand(HELP_QUIT, {});
  EXPECT_FALSE(viewer.isVisible());
}

TEST_F(HelpViewer, MissingFileIsReportedByTheViewer) {
  // Points at a folder that does not exist. Each of the three requests must name the full path in
  // the window, without a dialog, and leave the contents list empty.
  const QString absent = dir.filePath("gone/TESSIK.HLP");
  viewer.setHelpFile(absent);
  for (auto request : std::vector<std::function<void()>>{
           [&] { viewer.showContext(9999); }, [&] { viewer.helpCommand(HELP_FINDER, {}); },
           [&] { viewer.helpCommand(HELP_FORCEFILE, {}); }}) {
    request();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.page(), THelpViewer::Page::Message);
    EXPECT_TRUE(viewer.messageText().contains("cannot be found"));
    EXPECT_TRUE(viewer.messageText().contains(absent));
    EXPECT_EQ(part<QListWidget>("contentsList")->count(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  // Search still opens without a file, and the missing-file message stays in view alongside it.
  viewer.helpCommand(HELP_COMMAND, "SEARCH()");
  EXPECT_TRUE(viewer.isSearchActive());
  EXPECT_TRUE(viewer.messageText().contains("cannot be found"));
}

TEST_F(HelpViewer, UnreadableFileIsReportedWithItsReason) {
  // The folder itself is given as the help file, which must produce its own reason rather than the
  // not-found message.
  viewer.setHelpFile(dir.path());
  viewer.showContext(1000);
  EXPECT_EQ(viewer.page(), THelpViewer::Page::Message);
  EXPECT_TRUE(viewer.messageText().contains("cannot be read: it is a folder."))
      << viewer.messageText().toStdString();
}

TEST_F(HelpViewer, FileWithoutTopicsOrNoFileIsReported) {
  // A file with no header lines; the unnamed viewer below was never given a file, and for it only
  // some message is required.
  writeHelp("just some words\n");
  viewer.showContents();
  EXPECT_TRUE(viewer.messageText().contains("holds no help topics"));

  THelpViewer unnamed;
  unnamed.showContext(1000);
  EXPECT_EQ(unnamed.page(), THelpViewer::Page::Message);
  EXPECT_FALSE(unnamed.messageText().isEmpty());
}

// Rewriting, deleting and restoring the file between requests shows that nothing from an earlier
// read is kept.
TEST_F(HelpViewer, EachRequestReadsTheFileAfresh) {
  viewer.showContext(1000);
  EXPECT_EQ(viewer.currentTitle(), "Exit");
  writeHelp("=== 1000 Exit the program ===\nnew\n");
  viewer.showContext(1000);
  EXPECT_EQ(viewer.currentTitle(), "Exit the program");

  QFile::remove(path);
  viewer.showContext(1000);
  EXPECT_TRUE(viewer.messageText().contains("cannot be found"));
  writeHelp(sampleHelp);
  viewer.showContext(1000);
  EXPECT_EQ(viewer.page(), THelpViewer::Page::Topic);
}

TEST_F(HelpViewer, TypingWordsListsTopicsAndChoosingOneShowsIt) {
  viewer.helpCommand(HELP_COMMAND, "SEARCH()");
  auto* field = part<QLineEdit>("searchField");
  auto* results = part<QListWidget>("searchResults");
  // "BAUD rate" must match without regard to case, and results come in file order: 1240 before
  // 700.
  QTest::keyClicks(field, "BAUD rate");
  ASSERT_EQ(results->count(), 2);
  EXPECT_EQ(results->item(0)->text(), "RS232 -> Setup");
  EXPECT_EQ(results->item(1)->text(), "Settings file");

  const QRect second = results->visualItemRect(results->item(1));
  // Clicks at the row's centre in the viewport, so the selection goes through the list's own mouse
  // handling; the search stays open while topic 700 shows.
  QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(viewer.currentContext(), 700);
  EXPECT_TRUE(viewer.isSearchActive());

  // Return in the field must open the first result, 1240, not the row clicked before.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(viewer.currentContext(), 1240);

  field->clear();
  QTest::keyClicks(field, "nowhere to be found");
  EXPECT_EQ(results->count(), 0);
}

TEST_F(HelpViewer, KeywordRequestFillsTheSearch) {
  // HELP_KEY text goes into the search field as given and matches only topic 700, whatever the
  // case of the words.
  viewer.helpCommand(HELP_KEY, "tessik.ini");
  EXPECT_TRUE(viewer.isSearchActive());
  EXPECT_EQ(part<QLineEdit>("searchField")->text(), "tessik.ini");
  ASSERT_EQ(part<QListWidget>("searchResults")->count(), 1);
}

TEST_F(HelpViewer, TopicLinksAreFollowed) {
  viewer.showContext(1000);
  auto* view = part<QTextBrowser>("topicView");
  // Only #number links are followed: a web address leaves the topic unchanged, #0 shows the
  // contents as showContext(0) does, and an unknown number gives the same message as showContext.
  emit view->anchorClicked(QUrl("#1240"));
  EXPECT_EQ(viewer.currentContext(), 1240);
  emit view->anchorClicked(QUrl("http://example.com/#1000"));
  EXPECT_EQ(viewer.currentContext(), 1240);  // web addresses are not opened
  emit view->anchorClicked(QUrl("#0"));
  EXPECT_EQ(viewer.page(), THelpViewer::Page::Contents);
  emit view->anchorClicked(QUrl("#5555"));
  EXPECT_TRUE(viewer.messageText().contains("does not exist"));
}

TEST_F(HelpViewer, AnEmptySearchSaysSo) {
  viewer.helpCommand(HELP_COMMAND, "SEARCH()");
  auto* field = part<QLineEdit>("searchField");
  auto* note = part<QLabel>("searchNote");
  // The note stays hidden while the field is empty or holds only blanks, and shows only when real
  // words match nothing.
  EXPECT_TRUE(note->isHidden());  // no words yet
  QTest::keyClicks(field, "nowhere to be found");
  EXPECT_FALSE(note->isHidden());
  EXPECT_EQ(note->text(), "No topic holds these words.");
  field->clear();
  QTest::keyClicks(field, "baud");
  EXPECT_TRUE(note->isHidden());
  field->setText("   ");
  EXPECT_TRUE(note->isHidden());
}

// Adds a fixed three-page visit and the two history buttons for the history tests.
class HelpViewerHistory : public HelpViewer {
 protected:
  // Visits Exit, then Setup through its link, then the contents.
  void visitThree() {
    // The history after this is Exit, Setup, Contents, with the contents current.
    viewer.showContext(1000);
    emit part<QTextBrowser>("topicView")->anchorClicked(QUrl("#1240"));
    viewer.showContents();
  }
  QToolButton* back() { return part<QToolButton>("backButton"); }
  QToolButton* forward() { return part<QToolButton>("forwardButton"); }
};

TEST_F(HelpViewerHistory, ButtonsWalkThroughThePagesVisited) {
  // Both buttons start disabled because nothing has been visited yet.
  EXPECT_FALSE(back()->isEnabled());
  EXPECT_FALSE(forward()->isEnabled());
  visitThree();
  EXPECT_TRUE(back()->isEnabled());
  EXPECT_FALSE(forward()->isEnabled());

  back()->click();
  EXPECT_EQ(viewer.currentContext(), 1240);
  back()->click();
  EXPECT_EQ(viewer.currentContext(), 1000);
  EXPECT_FALSE(back()->isEnabled());
  // Back on the first page leaves it where it is rather than moving off the end.
  back()->click();  // nothing further back
  EXPECT_EQ(viewer.currentContext(), 1000);

  forward()->click();
  EXPECT_EQ(viewer.currentContext(), 1240);
  forward()->click();
  EXPECT_EQ(viewer.page(), THelpViewer::Page::Contents);
  EXPECT_FALSE(forward()->isEnabled());
}

TEST_F(HelpViewerHistory, AltLeftAndAltRightGoBackAndForward) {
  visitThree();
  // Key clicks reach the focus widget only once the window is active; both the topic view and the
  // search field must pass Alt+arrows on to the history.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
  const std::pair<const char*, std::function<void()>> focusPlaces[] = {
      {"topic", [&] { part<QTextBrowser>("topicView")->setFocus(); }},
      {"search field", [&] { viewer.openSearch(); }},
  };
  for (const auto& [place, focus] : focusPlaces) {
    SCOPED_TRACE(place);
    focus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(viewer.currentContext(), 1240);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(viewer.page(), THelpViewer::Page::Contents);
  }
}

TEST_F(HelpViewerHistory, ANewPageDropsThePagesAhead) {
  visitThree();
  back()->click();
  back()->click();
  // Two steps back leave Exit current; showing About then drops Setup and Contents from ahead, so
  // back returns to Exit.
  viewer.showContext(9999);
  EXPECT_FALSE(forward()->isEnabled());
  back()->click();
  EXPECT_EQ(viewer.currentContext(), 1000);
}

TEST_F(HelpViewerHistory, APageGoneFromTheFileIsReported) {
  visitThree();
  writeHelp("=== 1000 Exit ===\n<p>Ends the program.</p>\n");
  // Cuts the file down to topic 1000 alone; going back to Setup then looks 1240 up in the current
  // file and must report it as missing.
  viewer.showContext(1000);  // reads the file again
  back()->click();           // the contents
  back()->click();           // Setup, no longer in the file
  EXPECT_EQ(viewer.page(), THelpViewer::Page::Message);
  EXPECT_TRUE(viewer.messageText().contains("1240"));
}

}  // namespace

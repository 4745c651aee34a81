#include "ChildProcess.h"
#include "HelpFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Expected {
  int context;
  const char* title;
  const char* body;
};

struct ParseCase {
  const char* name;
  const char* text;
  std::vector<Expected> topics;
  std::vector<int> problemLines;
};

const ParseCase parseCases[] = {
    {"TopicsWithPreambleAndTrimmedBodies",
     "Notes for editors\n\n=== 100 Overview ===\n\n<p>First</p>\n\n<p>Second</p>\n\n"
     "=== 1240 RS232 -> Setup ===\nSetup body\n",
     {{100, "Overview", "<p>First</p>\n\n<p>Second</p>"}, {1240, "RS232 -> Setup", "Setup body"}},
     {}},
    {"WindowsLineEndings",
     "=== 5 Five ===\r\nline one\r\nline two\r\n",
     {{5, "Five", "line one\nline two"}},
     {}},
    {"BlanksAndTabsInHeader",
     "===   7\tTabbed    title  ===   \nx\n",
     {{7, "Tabbed title", "x"}},
     {}},
    {"MarkInsideTitleAndEmptyBody",
     "=== 8 A === B ===\n=== 9 Next ===\ny\n",
     {{8, "A === B", ""}, {9, "Next", "y"}},
     {}},
    {"LargestContextNumber",
     "=== 2147483647 Max ===\nm\n",
     {{2147483647, "Max", "m"}},
     {}},
    {"MalformedHeadersSkipTheirSection",
     "=== 1 One ===\na\n=== abc Bad ===\nlost\n=== 2 Two ===\nb\n",
     {{1, "One", "a"}, {2, "Two", "b"}},
     {3}},
    {"EachKindOfBrokenHeader",
     "=== 0 Contents ===\nz\n=== -5 Negative ===\nn\n=== 6 ===\nno title\n"
     "=== 7 Unclosed\nu\n=== 2147483648 Too big ===\nt\n=== 3 Good ===\ng\n",
     {{3, "Good", "g"}},
     {1, 3, 5, 7, 9}},
    {"DuplicateContextKeepsTheFirst",
     "=== 4 First ===\nfirst\n=== 4 Second ===\nsecond\n=== 5 After ===\nafter\n",
     {{4, "First", "first"}, {5, "After", "after"}},
     {3}},
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class HelpFileParse : public testing::TestWithParam<ParseCase> {};

TEST_P(HelpFileParse, GivesTopicsAndProblems) {
  const ParseCase& c = GetParam();
  const HelpFile file = HelpFile::parse(QString::fromUtf8(c.text));
  ASSERT_EQ(file.topics().size(), c.topics.size());
  for (size_t i = 0; i < c.topics.size(); ++i) {
    EXPECT_EQ(file.topics()[i].context, c.topics[i].context) << "topic " << i;
    EXPECT_EQ(file.topics()[i].title.toStdString(), c.topics[i].title) << "topic " << i;
    EXPECT_EQ(file.topics()[i].body.toStdString(), c.topics[i].body) << "topic " << i;
  }
  std::vector<int> lines;
  for (const auto& problem : file.problems()) {
    lines.push_back(problem.line);
    EXPECT_FALSE(problem.reason.isEmpty());
  }
  EXPECT_EQ(lines, c.problemLines);
  EXPECT_EQ(file.status(), HelpFile::Status::Loaded);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpFileParse, testing::ValuesIn(parseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HelpFileParse, TextWithoutTopicsHasNone) {
  for (const char* text : {"", "only notes\nno header\n", "=== 0 Contents ===\nx\n"}) {
    const HelpFile file = HelpFile::parse(QString::fromUtf8(text));
    EXPECT_EQ(file.status(), HelpFile::Status::NoTopics) << text;
    EXPECT_TRUE(file.topics().empty()) << text;
  }
}

TEST(HelpFileFind, ByContextNumber) {
  const HelpFile file = HelpFile::parse("=== 1000 Exit ===\ne\n=== 9999 About ===\na\n");
  ASSERT_NE(file.find(9999), nullptr);
  EXPECT_EQ(file.find(9999)->title, "About");
  EXPECT_EQ(file.find(1000)->title, "Exit");
  EXPECT_EQ(file.find(0), nullptr);
  EXPECT_EQ(file.find(1001), nullptr);
}

class HelpFileSearch : public testing::Test {
 protected:
  HelpFile file = HelpFile::parse(
      "=== 1 Serial port ===\n<p>Choose the <b>Baud</b> rate.</p>\n"
      "=== 2 Reset ===\n<p>The <a href=\"#1\">port</a> sends Re<b>set</b> pulses.</p>\n"
      "=== 3 Setup ===\n<p>RS232 -&gt; Setup opens the dialog.</p><p>one</p><p>two</p>\n"
      "=== 4 Port names ===\n<p>COM1 stands for /dev/ttyS0.</p>\n");

  std::vector<int> found(const char* query) const {
    std::vector<int> contexts;
    for (const HelpTopic* topic : file.search(QString::fromUtf8(query)))
      contexts.push_back(topic->context);
    return contexts;
  }
};

TEST_F(HelpFileSearch, MatchesTitleAndTextIgnoringCase) {
  EXPECT_EQ(found("baud"), std::vector<int>({1}));
  EXPECT_EQ(found("SERIAL"), std::vector<int>({1}));
  EXPECT_EQ(found("/DEV/TTYS0"), std::vector<int>({4}));
}

TEST_F(HelpFileSearch, EveryWordMustOccur) {
  EXPECT_EQ(found("port rate"), std::vector<int>({1}));
  EXPECT_EQ(found("  port   rate "), std::vector<int>({1}));
  EXPECT_TRUE(found("port xyzzy").empty());
}

TEST_F(HelpFileSearch, TitleMatchesComeFirst) {
  // "port" is in the titles of 1 and 4, and only in the text of 2.
  EXPECT_EQ(found("port"), std::vector<int>({1, 4, 2}));
}

TEST_F(HelpFileSearch, LooksAtTheTextNotTheMarkup) {
  EXPECT_TRUE(found("href").empty());
  EXPECT_EQ(found("reset pulses"), std::vector<int>({2}));  // inline tags join words
  EXPECT_EQ(found("->"), std::vector<int>({3}));            // entities decoded
  EXPECT_TRUE(found("onetwo").empty());                     // paragraphs part words
  EXPECT_TRUE(found("").empty());
}

TEST(HelpTopicText, DecodesEntitiesOnce) {
  const HelpTopic topic{1, "T", "a &amp;lt; b &ndash; 5&micro;s &#36;33 &#x41; &bogus;"};
  EXPECT_EQ(topic.plainBody(), QString::fromUtf8("a &lt; b \u2013 5\u00B5s $33 A &bogus;"));
}

class HelpFileRead : public testing::Test {
 protected:
  QTemporaryDir dir;
  QString write(const char* name, const QByteArray& content) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
};

TEST_F(HelpFileRead, ReadsTopicsAsUtf8) {
  const QString path = write("TESSIK.HLP", "=== 9999 About \xC3\xBC ===\nbody\n");
  const HelpFile file = HelpFile::read(path);
  EXPECT_EQ(file.status(), HelpFile::Status::Loaded);
  EXPECT_EQ(file.path(), path);
  ASSERT_NE(file.find(9999), nullptr);
  EXPECT_EQ(file.find(9999)->title, QString::fromUtf8("About \u00FC"));
}

// A byte-order mark in front of the first header must not hide it, both in
// the file's bytes and in text that still holds the mark.
TEST_F(HelpFileRead, ByteOrderMarkDoesNotHideTheFirstHeader) {
  const HelpFile read = HelpFile::read(write("bom.HLP", "\xEF\xBB\xBF=== 5 Five ===\r\none\r\n"));
  const HelpFile parsed = HelpFile::parse(QChar(0xFEFF) + QStringLiteral("=== 5 Five ===\none\n"));
  for (const HelpFile* file : {&read, &parsed}) {
    EXPECT_TRUE(file->problems().empty());
    ASSERT_NE(file->find(5), nullptr);
    EXPECT_EQ(file->find(5)->title, QStringLiteral("Five"));
    EXPECT_EQ(file->find(5)->body, QStringLiteral("one"));
  }
}

TEST_F(HelpFileRead, ReportsWhatWentWrong) {
  EXPECT_EQ(HelpFile::read(dir.filePath("absent.HLP")).status(), HelpFile::Status::Missing);
  EXPECT_EQ(HelpFile::read(QString()).status(), HelpFile::Status::Missing);
  const HelpFile folder = HelpFile::read(dir.path());
  EXPECT_EQ(folder.status(), HelpFile::Status::Unreadable);
  EXPECT_FALSE(folder.readError().isEmpty());
  EXPECT_EQ(HelpFile::read(write("empty.HLP", "")).status(), HelpFile::Status::NoTopics);
  EXPECT_EQ(HelpFile::read(write("huge.HLP", QByteArray(HelpFile::maxFileSize + 1, 'x'))).status(),
            HelpFile::Status::Unreadable);
}

// Root reads every file, so the reader runs as another user.
struct PermissionCase {
  const char* name;
  mode_t folderMode;
  mode_t fileMode;
};

void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }

class HelpFileReadAsOtherUser : public testing::TestWithParam<PermissionCase> {};

TEST_P(HelpFileReadAsOtherUser, FileThatIsThereButDeniedIsUnreadable) {
  const PermissionCase& c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("TESSIK.HLP"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("=== 1000 Exit ===\nbody\n");
  file.close();
  ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
  ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), c.folderMode), 0);

  const auto outcome = TChildProcess::Run(kNobody, [&] {
    const HelpFile read = HelpFile::read(path);
    const bool unreadable = read.status() == HelpFile::Status::Unreadable;
    return (unreadable ? "unreadable: " : "other status: ") + read.readError().toStdString();
  });
  EXPECT_EQ(outcome, std::optional<std::string>("unreadable: Permission denied"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpFileReadAsOtherUser,
    testing::Values(PermissionCase{"FileOfRootOnly", 0755, 0600},
                    PermissionCase{"FolderOfRootOnly", 0700, 0644}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

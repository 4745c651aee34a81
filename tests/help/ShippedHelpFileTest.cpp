// The help file we ship: it parses cleanly and covers what users meet.

#include "HelpFile.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>

namespace {

class ShippedHelpFile : public testing::Test {
 protected:
  static void SetUpTestSuite() { file_ = new HelpFile(HelpFile::read(QStringLiteral(TESSIK_HELP_FILE))); }
  static void TearDownTestSuite() { delete file_; }

  static const HelpFile& file() { return *file_; }
  static QString allText() {
    QString text;
    for (const HelpTopic& topic : file().topics()) text += topic.title + '\n' + topic.plainBody() + '\n';
    return text;
  }

 private:
  static inline HelpFile* file_ = nullptr;
};

TEST_F(ShippedHelpFile, ParsesWithoutProblems) {
  ASSERT_EQ(file().status(), HelpFile::Status::Loaded) << TESSIK_HELP_FILE;
  for (const auto& problem : file().problems())
    ADD_FAILURE() << "line " << problem.line << ": " << problem.reason.toStdString();
}

TEST_F(ShippedHelpFile, HasTheTopicsTheProgramAsksFor) {
  const std::pair<int, const char*> topics[] = {
      {1000, "Exit"}, {1200, "RS232"}, {1240, "Setup"}, {1400, "Devices"},
      {1410, "names"}, {1420, "switch"}, {1430, "memory"}, {1440, "counter"},
      {1450, "battery monitor"}, {1460, "A/D converter"}, {9999, "About"}};
  for (const auto& [context, titleWord] : topics) {
    const HelpTopic* topic = file().find(context);
    ASSERT_NE(topic, nullptr) << context;
    EXPECT_TRUE(topic->title.contains(QLatin1String(titleWord))) << context;
    EXPECT_GT(topic->plainBody().size(), 100) << context;
  }
}

TEST_F(ShippedHelpFile, AboutNamesTheProgramAndItsVersion) {
  const HelpTopic* about = file().find(9999);
  ASSERT_NE(about, nullptr);
  const QString text = about->plainBody();
  EXPECT_TRUE(text.contains(QLatin1String("Tessik Reader")));
  EXPECT_TRUE(text.contains(QLatin1String("Version " TESSIK_VERSION))) << text.toStdString();
}

TEST_F(ShippedHelpFile, ExplainsEveryMessage) {
  const char* messages[] = {
      "Unable to open com port (win error code: ",
      "PurgeComm function failed (win error code: ",
      "EscapeCommFunction function failed (win error code: ",
      "WriteFile function failed (win error code: ",
      "ReadFile function failed (win error code: ",
      "ClearCommError function failed (win error code: ",
      "SetCommState function failed (win error code: ",
      "Registry error (win error code: ",
      "Error reading Combo1.ComProperty: Registry error (win error code: ",
      "' is not a valid integer value",
      "Unable to write to ",
      "You want really stop this program ?",
      "Stop this program",
      "Internet connection",
  };
  const QString text = allText();
  for (const char* message : messages)
    EXPECT_TRUE(text.contains(QLatin1String(message))) << message;
}

// The error box adds a full stop after a message that ends in a letter, so a
// quoted message shows it too; one that ends in ")" gets none.
TEST_F(ShippedHelpFile, QuotedMessagesEndAsTheErrorBoxShowsThem) {
  static const QRegularExpression withoutFullStop(QStringLiteral(
      "is not a valid integer value(?!\\.)|Unable to write to <i>path</i>(?!\\.)|"
      "\\(win error code: <i>N</i>\\)\\."));
  for (const HelpTopic& topic : file().topics()) {
    const QRegularExpressionMatch match = withoutFullStop.match(topic.body.simplified());
    EXPECT_FALSE(match.hasMatch()) << topic.context << ": " << match.captured().toStdString();
  }
}

// The error numbers a user meets on Linux, each next to what it means.
TEST_F(ShippedHelpFile, MessagesExplainTheErrorNumbers) {
  const HelpTopic* messages = file().find(800);
  ASSERT_NE(messages, nullptr);
  const QString text = messages->plainBody().simplified();
  const char* rows[] = {"2 No such port", "5 The adapter vanished", "9 The port is not open",
                        "13 No permission", "16 The port is in use by another program"};
  for (const char* row : rows) EXPECT_TRUE(text.contains(QLatin1String(row))) << row;
  EXPECT_TRUE(text.contains(QLatin1String("dialout")));
}

TEST_F(ShippedHelpFile, DescribesCommandsAndSettings) {
  const char* subjects[] = {
      "Reset/Detect", "Send $33", "DTR (pin4)", "RTS (pin7)", "Alt+X", "F2", "F1",
      "Tessik.INI", "[Main]", "COMPort=", "Baudrate=", "COM1", "9600", "/dev/ttyS",
      "/dev/serial/by-id/", "/dev/ttyUSB0", "Flow control", "Troubleshooting",
      "CRC first", "family code last", "$33", "before each read", "F3", "F5", "F6", "Shift+F10",
      "[Devices]", "arrived", "left", "gone", "F9", "Read every", "Reading", "Power", "Margin",
      "--search --read", "--read-every", "--search --alarm", "--family", "--name", "--get",
      "--set", "--json", "[Names]", "Name...", "Save chart...", "Alarms",
      "All families", "Apply", "Undo changes", "Resolution", "GPL-3.0-or-later", "Switch",
      "Reset activity", "Read again", "Save to file...", "Load from file...", "--dump", "--write",
      "Counter A", "HIH-4000"};
  const QString text = allText();
  for (const char* subject : subjects)
    EXPECT_TRUE(text.contains(QLatin1String(subject))) << subject;
}

// Every topic is in the contents; the timing topic is also reached from the commands
// whose tips it explains.
TEST_F(ShippedHelpFile, TheTimingTopicExplainsTheEchoesAndIsLinked) {
  const HelpTopic* timing = file().find(350);
  ASSERT_NE(timing, nullptr);
  const QString text = timing->plainBody();
  const char* subjects[] = {
      "22, 30, 39, 48, 56, 65 and 74 µs", "52, 156, 260 and 365 µs", "$FC", "22–30 µs",
      "$80", "65–74 µs", "more than 74 µs", "$E0", "52–156 µs",
      "Its 0 bits held the line 30–39 µs; the read samples at 22 µs.",
      "A device answered the reset, but none of its 0 bits lasted to the sample point at 22 µs.",
      "more than 52 µs after the reset with a pulse shorter than about 100 µs"};
  for (const char* subject : subjects)
    EXPECT_TRUE(text.contains(QString::fromUtf8(subject))) << subject;
  for (int context : {100, 200, 300, 900, 1400}) {
    const HelpTopic* topic = file().find(context);
    ASSERT_NE(topic, nullptr) << context;
    EXPECT_TRUE(topic->body.contains(QLatin1String("href=\"#350\""))) << context;
  }
}

TEST_F(ShippedHelpFile, LinksLeadToTopics) {
  static const QRegularExpression link(QStringLiteral("href=\"([^\"]*)\""));
  std::set<int> contexts{0};
  for (const HelpTopic& topic : file().topics()) contexts.insert(topic.context);
  for (const HelpTopic& topic : file().topics()) {
    for (auto it = link.globalMatch(topic.body); it.hasNext();) {
      const QString target = it.next().captured(1);
      bool isNumber = false;
      const int context = target.mid(1).toInt(&isNumber);
      EXPECT_TRUE(target.startsWith('#') && isNumber && contexts.count(context)) << topic.context << " links to " << target.toStdString();
    }
  }
}

}  // namespace

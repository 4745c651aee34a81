// The ROM codes the shipped help shows as examples are sound codes, so a
// reader who checks one by hand gets the CRC the text promises.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <vector>

#include "HelpFile.h"
#include "OneWireCrc8.h"

namespace {

std::vector<uint8_t> bytesOf(const QString& text) {
  std::vector<uint8_t> bytes;
  for (const QString& byte : text.split(QRegularExpression("[ $]+"), Qt::SkipEmptyParts))
    bytes.push_back(static_cast<uint8_t>(byte.toUInt(nullptr, 16)));
  return bytes;
}

TEST(HelpExamples, EveryRomCodeShownHasItsRightCrc) {
  const HelpFile help = HelpFile::read(QStringLiteral(TESSIK_HELP_FILE));
  ASSERT_EQ(help.status(), HelpFile::Status::Loaded);
  // As the window shows it (CRC first, then the command's echo) and in bus order.
  const QRegularExpression shown(R"((\$[0-9A-F]{2} ){8}\$33)");
  const QRegularExpression busOrder(R"(\b([0-9A-F]{2} ){7}[0-9A-F]{2}\b)");
  int examples = 0;
  for (const HelpTopic& topic : help.topics()) {
    const QString text = topic.plainBody();
    for (const auto& match : shown.globalMatch(text)) {
      std::vector<uint8_t> code = bytesOf(match.captured().chopped(3));
      if (code == std::vector<uint8_t>(8, 0xFF)) continue;  // no device: no code
      std::reverse(code.begin(), code.end());
      EXPECT_EQ(int(OneWireCrc8(code.data(), 7)), int(code[7])) << match.captured().toStdString();
      ++examples;
    }
    for (const auto& match : busOrder.globalMatch(text)) {
      const std::vector<uint8_t> code = bytesOf(match.captured());
      EXPECT_EQ(int(OneWireCrc8(code.data(), 7)), int(code[7])) << match.captured().toStdString();
      ++examples;
    }
  }
  EXPECT_GE(examples, 2);  // the worked example, in both orders
}

}  // namespace

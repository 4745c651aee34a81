/*
 * Checks TIniFile::ReadString against files written into a temporary folder. One parameterized
 * test reads one key per case and compares the result with an expected value or the default
 * marker; another gives paths that cannot be opened as files. The cases pin down the parsing
 * rules: sections and keys compare without case and without surrounding blanks, and the first
 * match wins. Values are trimmed, lose one pair of matching quotes, and are cut to 2047 bytes
 * after trimming. CR LF endings, a leading byte order mark and a missing last newline are all
 * accepted.
 */
#include "IniFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A marker no case holds as a real value, so a returned default is told apart from an empty value.
const std::string kDefault = "<default>";

struct ReadCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file at all
  std::string section;
  std::string key;
  std::string expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadTest : public testing::TestWithParam<ReadCase> {
protected:
  // A fresh folder for each case, so one case's file never leaks into the next.
  TTempFolder folder_;
};

TEST_P(IniReadTest, ReadsValueOrDefault) {
  const ReadCase& c = GetParam();
  const std::string path = folder_.PathOf("Tessik.INI");
  // nullopt writes nothing, unlike an empty string, which writes an empty file.
  if (c.file) TTempFolder::WriteBytes(path, *c.file);
  EXPECT_EQ(TIniFile(path).ReadString(c.section, c.key, kDefault), c.expected);
}

// 3000 bytes, over the 2047-byte limit, so the cut shows.
const std::string kLong(3000, 'v');

// LaterDuplicateSectionNotSearched shows that the search stops with the first matching section,
// even when it lacks the key. CutAfterTrimming pads 2047 bytes with three blanks on each side and
// expects all 2047 back, so trimming happens before the cut. Bytes above 127 are compared exactly,
// with no case folding.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    testing::Values(
        ReadCase{"Plain", "[Main]\nCOMPort=COM3\nBaudrate=9600\n", "Main", "Baudrate", "9600"},
        ReadCase{"SectionAndKeyIgnoreCase", "[MAIN]\nbaudrate=115200\n", "Main", "Baudrate",
                 "115200"},
        ReadCase{"BlanksAroundNamesAndValue", "  [ Main ]\t\n \tCOMPort \t=  COM3 \t\n", "Main",
                 "COMPort", "COM3"},
        ReadCase{"BlanksAroundRequestedNames", "[Main]\nCOMPort=COM3\n", " Main ", "\tCOMPort ",
                 "COM3"},
        ReadCase{"InnerBlanksKept", "[Main]\nCOMPort= a  b \n", "Main", "COMPort", "a  b"},
        ReadCase{"FirstKeyWins", "[Main]\nCOMPort=COM1\ncomport=COM2\n", "Main", "COMPort",
                 "COM1"},
        ReadCase{"FirstSectionWins", "[Main]\nCOMPort=COM1\n[main]\nCOMPort=COM2\n", "Main",
                 "COMPort", "COM1"},
        ReadCase{"LaterDuplicateSectionNotSearched", "[Main]\nA=1\n[MAIN]\nCOMPort=COM2\n",
                 "Main", "COMPort", kDefault},
        ReadCase{"KeyOfOtherSectionNotTaken", "[Other]\nCOMPort=COM9\n[Main]\nBaudrate=1\n",
                 "Main", "COMPort", kDefault},
        ReadCase{"KeyBeforeAnySectionNotTaken", "COMPort=COM9\n[Main]\n", "Main", "COMPort",
                 kDefault},
        ReadCase{"SectionEndsAtNextHeader", "[Main]\n[Other]\nCOMPort=COM9\n", "Main", "COMPort",
                 kDefault},
        ReadCase{"LineWithoutEqualsIsNoKey", "[Main]\nCOMPort\nCOMPort=COM4\n", "Main", "COMPort",
                 "COM4"},
        ReadCase{"OnlyLineWithoutEquals", "[Main]\nCOMPort\n", "Main", "COMPort", kDefault},
        ReadCase{"CommentLineIsNoMatch", "[Main]\n;COMPort=COM9\nCOMPort=COM3\n", "Main",
                 "COMPort", "COM3"},
        ReadCase{"ValueKeepsLaterEquals", "[Main]\nCOMPort=a=b\n", "Main", "COMPort", "a=b"},
        ReadCase{"EmptyValueIsNotDefault", "[Main]\nCOMPort=\n", "Main", "COMPort", ""},
        ReadCase{"BlankValueIsEmpty", "[Main]\nCOMPort= \t \n", "Main", "COMPort", ""},
        ReadCase{"EnclosingQuotesRemoved", "[Main]\nCOMPort=\"COM3\"\n", "Main",
                 "COMPort", "COM3"},
        ReadCase{"SingleQuotesRemoved", "[Main]\nB=' x '\n", "Main", "B", " x "},
        ReadCase{"UnpairedQuoteKept", "[Main]\nB=\"x'\n", "Main", "B", "\"x'"},
        ReadCase{"HeaderWithoutClosingBracket", "[Main\nCOMPort=COM3\n", "Main", "COMPort",
                 "COM3"},
        ReadCase{"ByteOrderMarkBeforeFirstSection",
                 "\xEF\xBB\xBF[Main]\r\nCOMPort=/dev/ttyUSB0\r\n", "Main", "COMPort",
                 "/dev/ttyUSB0"},
        ReadCase{"CrLf", "[Main]\r\nCOMPort=COM3\r\nBaudrate=9600\r\n", "Main", "COMPort", "COM3"},
        ReadCase{"CrLfLastLineWithoutEnding", "[Main]\r\nCOMPort=COM3", "Main", "COMPort", "COM3"},
        ReadCase{"LfLastLineWithoutEnding", "[Main]\nCOMPort=COM3", "Main", "COMPort", "COM3"},
        ReadCase{"NonAsciiBytesComparedExactly", "[\xE4]\nK=1\n", "\xC4", "K", kDefault},
        ReadCase{"NonAsciiValueUntouched", "[Main]\nK=\xFF\xFE\n", "Main", "K", "\xFF\xFE"},
        ReadCase{"ValueCutAt2047", "[Main]\nK=" + kLong + "\n", "Main", "K", kLong.substr(0, 2047)},
        ReadCase{"CutAfterTrimming", "[Main]\nK=   " + kLong.substr(0, 2047) + "   \n", "Main", "K",
                 kLong.substr(0, 2047)},
        ReadCase{"MissingFile", std::nullopt, "Main", "COMPort", kDefault},
        ReadCase{"EmptyFile", "", "Main", "COMPort", kDefault},
        ReadCase{"MissingSection", "[Other]\nCOMPort=COM3\n", "Main", "COMPort", kDefault},
        ReadCase{"MissingKey", "[Main]\nBaudrate=9600\n", "Main", "COMPort", kDefault}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A path below a regular file and a path naming the folder itself must both read as missing and
// give the default rather than failing.
TEST(IniReadPathTest, PathThatCannotBeOpenedGivesDefault) {
  TTempFolder folder;
  const std::string plainFile = folder.PathOf("plain");
  TTempFolder::WriteBytes(plainFile, "[Main]\nCOMPort=COM3\n");
  EXPECT_EQ(TIniFile(plainFile + "/Tessik.INI").ReadString("Main", "COMPort", kDefault), kDefault);
  EXPECT_EQ(TIniFile(folder.Path()).ReadString("Main", "COMPort", kDefault), kDefault);
}

}  // namespace

#include <gtest/gtest.h>

#include "OneWireCrc.h"
#include "RomCode.h"

namespace {

TEST(OneWireCrc, MatchesPublishedRomCodes) {
  const struct {
    RomCode code;
  } cases[] = {
      {{0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2}},
      {{0x28, 0xEE, 0x94, 0xF7, 0x27, 0x16, 0x01, 0x8D}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oneWireCrc8(c.code.data(), 7), c.code[7]) << formatRomCode(c.code);
    // A whole code including its CRC checks to zero.
    EXPECT_EQ(oneWireCrc8(c.code.data(), 8), 0) << formatRomCode(c.code);
  }
  EXPECT_EQ(oneWireCrc8(nullptr, 0), 0);
}

TEST(RomCodeParse, AcceptsTheUsualSpellings) {
  const RomCode expected{0x28, 0xEE, 0x94, 0xF7, 0x27, 0x16, 0x01, 0x8D};
  for (const char* text : {"28EE94F7271601", "28 EE 94 F7 27 16 01", "28:ee:94:f7:27:16:01",
                           "28-EE-94-F7-27-16-01-8D", "28EE94F72716018D", " 28EE 94F7 2716 01 "}) {
    const auto code = parseRomCode(text);
    ASSERT_TRUE(code) << text;
    EXPECT_EQ(*code, expected) << text;
  }
}

TEST(RomCodeParse, KeepsAGivenEighthByteEvenIfTheCrcIsWrong) {
  const auto code = parseRomCode("01AABBCCDDEEFF00");
  ASSERT_TRUE(code);
  EXPECT_EQ((*code)[7], 0x00);
  EXPECT_FALSE(romCodeCrcIsValid(*code));
  EXPECT_TRUE(romCodeCrcIsValid(*parseRomCode("01AABBCCDDEEFF")));
}

TEST(RomCodeParse, RejectsMalformedText) {
  for (const char* text : {"", "28EE94F72716", "28EE94F72716018D00", "28EE94F727160G", "2 8EE94F7271601",
                           "28EE94F727160", "0x28EE94F7271601"})
    EXPECT_FALSE(parseRomCode(text)) << '"' << text << '"';
}

TEST(RomCodeFormat, WritesUpperCaseBytesInBusOrder) {
  EXPECT_EQ(formatRomCode({0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x5C}), "01 AA BB CC DD EE FF 5C");
}

}  // namespace

// The decoder from the echoes of a Read ROM exchange to a code and a verdict.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FamilyTable.h"
#include "RomCodeDecoder.h"

namespace {

// The echoes an adapter gives for a Read ROM of `busBytes` (family first):
// the command's own write slots, then one read slot a bit, least significant
// first; a device sending 0 holds the line low past the sampled bit.
std::string echoesOf(const std::vector<uint8_t>& busBytes) {
  std::string echoes("\xFF\xFF\x00\x00\xFF\xFF\x00\x00", 8);
  for (uint8_t byte : busBytes)
    for (int bit = 0; bit < 8; ++bit) echoes.push_back((byte >> bit) & 1 ? '\xFE' : '\xC0');
  return echoes;
}

const std::string kThermometer = echoesOf({0x28, 0xEE, 0x94, 0xF7, 0x27, 0x16, 0x01, 0x8D});

struct DecoderCase {
  const char* name;
  std::string echoes;
  RomVerdict verdict;
  const char* romCode;  // empty: no decoded code
  const char* busPath;
  const char* text;
};

const DecoderCase kDecoderCases[] = {
    {"Thermometer", kThermometer, RomVerdict::CrcCorrect, "28EE94F72716018D", "28.EE94F7271601",
     "ROM code 28-EE94F7271601, CRC 8D correct. "
     "Family 28: DS18B20 programmable-resolution thermometer."},
    {"MultikeyIButton", echoesOf({0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2}),
     RomVerdict::CrcCorrect, "021CB801000000A2", "02.1CB801000000",
     "ROM code 02-1CB801000000, CRC A2 correct. "
     "Family 02: DS1991 multikey iButton with secure memory."},
    {"WrongCrc", echoesOf({0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x5C}), RomVerdict::CrcWrong,
     "01AABBCCDDEEFF5C", "01.AABBCCDDEEFF",
     "ROM code 01-AABBCCDDEEFF, CRC 5C wrong (computed 2F). "
     "Family 01: DS2401, DS1990A silicon serial number. Several devices answering at once "
     "also give a wrong CRC: list them with 1-Wire → Devices (F3)."},
    {"UnknownFamily", echoesOf({0x7F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x11}),
     RomVerdict::CrcCorrect, "7F01020304050611", "7F.010203040506",
     "ROM code 7F-010203040506, CRC 11 correct. Family 7F: unknown."},
    {"AllHigh", echoesOf(std::vector<uint8_t>(8, 0xFF)), RomVerdict::NoDevice, "", "",
     "No device answered: every read slot came back high. A device answers only after a reset: "
     "press Reset/Detect before each read."},
    {"AllLow", std::string(72, '\x00'), RomVerdict::LineHeldLow, "", "",
     "The line is held low: every read slot came back low (a short circuit or no pull-up)."},
    // The command's 1s came back high: the 0s are devices' whose codes AND to nothing.
    {"AllReadSlotsLow", echoesOf(std::vector<uint8_t>(8, 0x00)), RomVerdict::SeveralDevices, "", "",
     "Several devices answered at once: every read slot came back low, but the command's own "
     "slots did not, so the line is not held low. List the devices with 1-Wire → Devices (F3)."},
    {"ExtraByteInFront", "\xFF" + kThermometer, RomVerdict::CrcCorrect, "28EE94F72716018D",
     "28.EE94F7271601",
     "ROM code 28-EE94F7271601, CRC 8D correct. "
     "Family 28: DS18B20 programmable-resolution thermometer."},
    {"OneByteShort", kThermometer.substr(1), RomVerdict::Incomplete, "", "",
     "Incomplete read: 71 of 72 bytes came back."},
    {"NothingBack", "", RomVerdict::Incomplete, "", "",
     "Incomplete read: 0 of 72 bytes came back."},
};

void PrintTo(const DecoderCase& c, std::ostream* out) { *out << c.name; }

class RomCodeDecoder : public testing::TestWithParam<DecoderCase> {};

TEST_P(RomCodeDecoder, GivesTheCodeFamilyFirstAndItsVerdict) {
  const DecoderCase& c = GetParam();
  const RomReading reading = DecodeRomRead(c.echoes);
  EXPECT_EQ(reading.verdict, c.verdict);
  EXPECT_EQ(reading.receivedCount, static_cast<int>(c.echoes.size()));
  EXPECT_EQ(reading.hasCode(), *c.romCode != '\0');
  EXPECT_EQ(RomCodeText(reading), c.romCode);
  EXPECT_EQ(BusPathText(reading), c.busPath);
  EXPECT_EQ(RomVerdictText(reading), c.text);
}

INSTANTIATE_TEST_SUITE_P(Reads, RomCodeDecoder, testing::ValuesIn(kDecoderCases),
                         [](const testing::TestParamInfo<DecoderCase>& info) {
                           return std::string(info.param.name);
                         });

// Only bit 1 of an echo is the sampled bit; the other bits vary with the cable.
TEST(RomCodeDecoderSampling, ReadsOnlyTheSampledBit) {
  std::string echoes = kThermometer;
  for (size_t i = 8; i < echoes.size(); ++i) echoes[i] = (echoes[i] & 0x02) ? '\x03' : '\xFD';
  EXPECT_EQ(RomCodeText(DecodeRomRead(echoes)), "28EE94F72716018D");
}

TEST(FamilyTable, NamesKnownFamiliesByPartAndFunction) {
  const std::pair<uint8_t, const char*> families[] = {
      {0x10, "family 10: DS18S20, DS1920 high-precision thermometer"},
      {0x20, "family 20: DS2450 quad A/D converter"},
      {0x26, "family 26: DS2438 smart battery monitor"},
      {0x51, "family 51: DS2751 battery fuel gauge"},
      {0x00, "family 00: unknown"},
      {0xFF, "family FF: unknown"},
  };
  for (const auto& [code, text] : families) EXPECT_EQ(FamilyText(code), text);
}

}  // namespace

// Every form the 1-Wire file systems list a device in names it, and each is written back
// as listed; a dot anywhere else, or a CRC dot without the CRC, names nothing.
TEST(RomCodeFormsTest, EveryFileSystemFormNamesTheDevice) {
  const RomCode code{0x28, 0xEE, 0x94, 0xF7, 0x27, 0x16, 0x01, 0x8D};
  const std::pair<RomCodeForm, const char*> forms[] = {
      {RomCodeForm::FamilyDotId, "28.EE94F7271601"},       {RomCodeForm::FamilyId, "28EE94F7271601"},
      {RomCodeForm::FamilyDotIdDotCrc, "28.EE94F7271601.8D"}, {RomCodeForm::FamilyDotIdCrc, "28.EE94F72716018D"},
      {RomCodeForm::FamilyIdDotCrc, "28EE94F7271601.8D"},  {RomCodeForm::FamilyIdCrc, "28EE94F72716018D"},
  };
  for (const auto& [form, text] : forms) {
    EXPECT_EQ(RomCodeFormText(code, form), text);
    EXPECT_EQ(RomCodeFromText(text), code) << text;
  }
  EXPECT_EQ(RomCodeFromText("28.ee94f7271601.8d"), code);
  for (const char* text : {"2.8EE94F7271601", "28.EE94F7271601.", "28..EE94F7271601", "28EE94F727160", "28EE94F72716018D0"})
    EXPECT_EQ(RomCodeFromText(text), std::nullopt) << text;
}

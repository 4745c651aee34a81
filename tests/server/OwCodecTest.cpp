// The owserver protocol's pieces without a socket: headers and requests, listings,
// paths and the values' texts.

#include <gtest/gtest.h>

#include "FamilyProperties.h"
#include "OwMessage.h"
#include "OwPath.h"
#include "OwValueText.h"

namespace {

using namespace ow;

// Builds a request with a given header, the first field left zero. The default payloadLength of -2
// means "the payload's real size", so a case can claim a length the bytes do not have, such as
// 65537 or -5 with an empty payload.
std::string request(int32_t type, const std::string& payload, uint32_t flags = 0, int32_t size = 0,
                    int32_t payloadLength = -2) {
  const int32_t length = payloadLength == -2 ? static_cast<int32_t>(payload.size()) : payloadLength;
  return EncodeHeader({0, length, type, flags, size, 0}) + payload;
}

const RomCode kThermometer = *RomCodeFromText("28EE94F72716018D");

// Each of the six fields takes four bytes, most significant first, 24 bytes in all: 1 gives 00 00
// 00 01, -1 gives FF FF FF FF in two's complement, and 65536 gives 00 01 00 00. Decoding the same
// bytes gives the fields back.
TEST(OwMessageTest, HeadersAreSixBigEndianIntegers) {
  const std::string bytes = EncodeHeader({1, 2, -1, 0x01000104, 65536, 7});
  EXPECT_EQ(bytes, std::string("\0\0\0\1\0\0\0\2\xFF\xFF\xFF\xFF\1\0\1\4\0\1\0\0\0\0\0\7", 24));
  const Header back = DecodeHeader(bytes);
  EXPECT_EQ(back.payload, 2);
  EXPECT_EQ(back.typeOrRet, -1);
  EXPECT_EQ(back.flags, 0x01000104u);
  EXPECT_EQ(back.size, 65536);
  EXPECT_EQ(back.offset, 7);
}

// The reader stays NeedMore until the 24-byte header and the whole payload it announces have
// arrived. A length above 65536 or below zero is Bad at once. In the garbage case every field
// decodes as -1, so the payload length is negative.
TEST(OwMessageTest, TheReaderWaitsForAWholeRequestAndRefusesAbsurdPayloads) {
  struct Case {
    const char* what;
    std::string bytes;
    RequestReader::State state;
  };
  const Case cases[] = {
      {"nothing", "", RequestReader::State::NeedMore},
      {"half a header", request(kRead, "/x").substr(0, 10), RequestReader::State::NeedMore},
      {"a header without its payload", request(kRead, std::string("/x\0", 3)).substr(0, 25), RequestReader::State::NeedMore},
      {"a whole request", request(kRead, std::string("/x\0", 3)), RequestReader::State::Ready},
      {"a payload of 64 KiB", request(kWrite, std::string(65536, 'a')), RequestReader::State::Ready},
      {"a payload over 64 KiB", request(kRead, "", 0, 0, 65537), RequestReader::State::Bad},
      {"a negative payload", request(kRead, "", 0, 0, -5), RequestReader::State::Bad},
      {"garbage", std::string(24, '\xFF'), RequestReader::State::Bad},
  };
  for (const Case& c : cases) {
    RequestReader reader;
    reader.append(c.bytes);
    EXPECT_EQ(reader.state(), c.state) << c.what;
  }
}

// Two requests arrive in one append, and take() hands them out in order. For a write, the path
// ends at the first NUL and the `size` bytes after it are the value: 24 path characters, a NUL,
// then "12", 27 bytes in all.
TEST(OwMessageTest, RequestsGiveTheirPathAndAWritesValue) {
  RequestReader reader;
  reader.append(request(kWrite, std::string("/28.EE94F7271601/templow\0" "12", 27), 0, 2) +
                request(kRead, std::string("/a\0b", 4)));
  ASSERT_EQ(reader.state(), RequestReader::State::Ready);
  const Request write = reader.take();
  EXPECT_EQ(write.type(), kWrite);
  EXPECT_EQ(write.path, "/28.EE94F7271601/templow");
  EXPECT_EQ(write.data, "12");
  EXPECT_TRUE(write.pathWellFormed);
  ASSERT_EQ(reader.state(), RequestReader::State::Ready);
  const Request read = reader.take();
  EXPECT_EQ(read.path, "/a");
  EXPECT_FALSE(read.pathWellFormed);  // a NUL inside the path
  EXPECT_TRUE(reader.empty());
}

// DIRALL joins the entries with commas into one payload. The payload's length counts a closing NUL
// that the header's size leaves out, and the flags come back as they were sent. DIRALLSLASH also
// adds '/' to the entries marked true.
TEST(OwMessageTest, ListingsAsEachTypeSendsThem) {
  const std::vector<ListingEntry> entries{{"/28.EE94F7271601", true}, {"/settings/units/temperature_scale", false}};
  const std::string all = "/28.EE94F7271601,/settings/units/temperature_scale";
  EXPECT_EQ(ListingReplyBytes(kDirAll, 0, 0, entries),
            EncodeHeader({0, static_cast<int32_t>(all.size() + 1), 0, 0, static_cast<int32_t>(all.size()), 0}) + all +
                '\0');
  const std::string slash = "/28.EE94F7271601/,/settings/units/temperature_scale";
  EXPECT_EQ(ListingReplyBytes(kDirAllSlash, 0, 4, entries),
            EncodeHeader({0, static_cast<int32_t>(slash.size() + 1), 0, 4, static_cast<int32_t>(slash.size()), 0}) +
                slash + '\0');
  // DIR sends one message for each entry, followed by a bare header that ends the listing.
  EXPECT_EQ(ListingReplyBytes(kDir, 0, 0, entries), DirectoryReplyBytes(0, 0, "/28.EE94F7271601") +
                                                        DirectoryReplyBytes(0, 0, "/settings/units/temperature_scale") +
                                                        EncodeHeader({0, 0, 0, 0, 0, 0}));
  // An error is a bare header with no payload and -1 in the return field. A ping is a header whose
  // payload length is -1.
  EXPECT_EQ(ListingReplyBytes(kDirAll, kNoSuchPath, 0, entries), EncodeHeader({0, 0, -1, 0, 0, 0}));
  EXPECT_EQ(DecodeHeader(PingBytes(0)).payload, -1);
}

// The scale sits in bits 16 and 17, where each step of 0x10000 is the next scale. The device
// format is the top byte: 5 is accepted and 6 gives nullopt.
TEST(OwMessageTest, FlagsGiveTheScaleAndTheDeviceFormat) {
  EXPECT_EQ(ScaleOf(0x00000), TemperatureScale::Celsius);
  EXPECT_EQ(ScaleOf(0x10000), TemperatureScale::Fahrenheit);
  EXPECT_EQ(ScaleOf(0x20000), TemperatureScale::Kelvin);
  EXPECT_EQ(ScaleOf(0x30000), TemperatureScale::Rankine);
  EXPECT_EQ(DeviceFormatOf(0x05000000), 5);
  EXPECT_EQ(DeviceFormatOf(0x06000000), std::nullopt);
}

// The empty path and "/" are both the root, and "uncached" may follow "bus.0". A device may be
// written with or without the dot and CRC, in either case, or by its name in the map. A path that
// parses but names nothing is Unknown; a path that must be refused outright is nullopt.
TEST(OwPathTest, PathsNameTheTreesParts) {
  const std::map<RomCode, std::string> names{{kThermometer, "Boiler flow"}};
  struct Case {
    std::string path;
    OwPath::Kind kind;
    bool uncached;
    std::string property;
  };
  const Case cases[] = {
      {"/", OwPath::Kind::Root, false, ""},
      {"", OwPath::Kind::Root, false, ""},
      {"/uncached/", OwPath::Kind::Root, true, ""},
      {"/bus.0/uncached/28.EE94F7271601/temperature", OwPath::Kind::Property, true, "temperature"},
      {"/28.EE94F7271601", OwPath::Kind::Device, false, ""},
      {"/28ee94f7271601/", OwPath::Kind::Device, false, ""},
      {"/28.EE94F7271601.8D/tempres", OwPath::Kind::Property, false, "tempres"},
      {"/28.EE94F72716018D/tempres", OwPath::Kind::Property, false, "tempres"},
      {"/28EE94F7271601.8D/tempres", OwPath::Kind::Property, false, "tempres"},
      {"/28EE94F72716018D/tempres", OwPath::Kind::Property, false, "tempres"},
      {"/Boiler flow/temperature", OwPath::Kind::Property, false, "temperature"},
      {"/alarm", OwPath::Kind::Alarm, false, ""},
      {"/settings/units/temperature_scale", OwPath::Kind::Setting, false, "units/temperature_scale"},
      {"/structure/28/temperature", OwPath::Kind::StructureEntry, false, "temperature"},
      {"/simultaneous/temperature", OwPath::Kind::SimultaneousTemperature, false, ""},
      {"/28.EE94F7271601/temperature/more", OwPath::Kind::Unknown, false, ""},
      {"/Boiler/temperature", OwPath::Kind::Unknown, false, ""},
      {"/28.EE.94F7271601", OwPath::Kind::Unknown, false, ""},
  };
  for (const Case& c : cases) {
    const auto path = ParseOwPath(c.path, names);
    ASSERT_TRUE(path) << c.path;
    EXPECT_EQ(path->kind, c.kind) << c.path;
    EXPECT_EQ(path->uncached, c.uncached) << c.path;
    EXPECT_EQ(path->property, c.property) << c.path;
    // Only these two kinds carry a device, which every such case resolves to the same thermometer.
    if (c.kind == OwPath::Kind::Property || c.kind == OwPath::Kind::Device) {
      EXPECT_EQ(path->device, kThermometer) << c.path;
    }
  }
  // A ".." segment, a NUL inside the path, and a path of 5001 characters.
  for (const std::string& bad : {std::string("/28.EE94F7271601/../settings"), std::string("/28.EE94F7271601\0/x", 19),
                                 "/" + std::string(5000, 'a')})
    EXPECT_EQ(ParseOwPath(bad, names), std::nullopt) << bad.size();
}

// Numbers are right-aligned in 12 characters unless kTrimFlag is set, while yes/no values are
// single unpadded characters. For example, 23.0625 °C becomes 23.0625 × 1.8 + 32 = 73.5125 °F, and
// -10 °C becomes (−10 + 273.15) × 1.8 = 473.67 °R. Kelvin and volt.A show six significant digits,
// so 296.2125 becomes 296.212 and 123.456789 becomes 123.457. Memory's hex text turns into raw
// bytes, NUL included.
TEST(OwValueTextTest, ValuesAsOwserverWritesThem) {
  const auto property = [](uint8_t family, const char* name) { return *FindFamilyProperty(family, name); };
  struct Case {
    std::string text;
    FamilyProperty property;
    uint32_t flags;
    std::string expected;
  };
  const Case cases[] = {
      {"23.0625", property(0x28, "temperature"), 0, "     23.0625"},
      {"23.0625", property(0x28, "temperature"), kTrimFlag, "23.0625"},
      {"23.0625", property(0x28, "temperature"), 0x10000, "     73.5125"},
      {"23.0625", property(0x28, "temperature"), 0x20000, "     296.212"},
      {"-10", property(0x28, "temperature"), 0x30000, "      473.67"},
      {"85", property(0x28, "templow"), 0, "          85"},
      {"12", property(0x28, "tempres"), 0, "          12"},
      {"1", property(0x28, "power"), 0, "1"},
      {"0", property(0x3A, "PIO.A"), 0, "0"},
      {"1", property(0x3A, "sensed.B"), 0, "1"},
      {"5", property(0x29, "PIO.BYTE"), 0, "           5"},
      {"1234", property(0x1D, "counter.A"), kTrimFlag, "1234"},
      {"5.02", property(0x26, "VDD"), 0, "        5.02"},
      {"123.456789", property(0x20, "volt.A"), 0, "     123.457"},
      {"0A00FF", property(0x2D, "memory"), 0, std::string("\x0A\x00\xFF", 3)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OwValueText(c.text, OwTypeOf(c.property), c.flags), c.expected) << c.property.name << ' ' << c.text;
}

// The written text is stripped of surrounding whitespace and a trailing NUL, then converted from
// the flags' scale to Celsius: (50 − 32) / 1.8 = 10. Text that is not a number gives nullopt.
TEST(OwValueTextTest, WrittenTemperaturesComeInTheFlagsScale) {
  const OwValueType temperature = OwTypeOf(*FindFamilyProperty(0x28, "templow"));
  EXPECT_EQ(OwWrittenValue("  50\n", temperature, 0x10000), "10");
  EXPECT_EQ(OwWrittenValue("10", temperature, 0), "10");
  EXPECT_EQ(OwWrittenValue("warm", temperature, 0), std::nullopt);
  EXPECT_EQ(OwWrittenValue(std::string(" 1\0", 3), OwValueType::YesNo, 0), "1");
}

// Each field ends with a comma, and the read-only or read-write field follows whether the property
// may be written: temperature is "ro", tempres "rw".
TEST(OwValueTextTest, StructureEntries) {
  EXPECT_EQ(OwStructureText(0x28, *FindFamilyProperty(0x28, "temperature")), "t,000000,000001,ro,000012,v,");
  EXPECT_EQ(OwStructureText(0x28, *FindFamilyProperty(0x28, "tempres")), "u,000000,000001,rw,000012,s,");
  EXPECT_EQ(OwStructureText(0x3A, *FindFamilyProperty(0x3A, "PIO.A")), "y,000000,000001,rw,000001,v,");
  EXPECT_EQ(OwStructureText(0x2D, *FindFamilyProperty(0x2D, "memory")), "b,000000,000001,ro,000128,v,");
}

}  // namespace

// What the echoes tell about the line's timing. Read slot echo bits 1-7 sample the line
// 22, 30, 39, 48, 56, 65 and 74 µs into the slot; a reset echo's bits 4-7 sample it 52,
// 156, 260 and 365 µs after the reset pulse ends. The echoes below are worked out by hand
// from those points.

#include <gtest/gtest.h>

#include "PresenceWindow.h"
#include "ReadSlotHold.h"

namespace {

TEST(EchoTiming, ReadSlotHolds) {
  const struct {
    int holdUs;     // how long the device kept the line low
    uint8_t echo;   // low at every sample point before that
    const char* range;  // nullptr: read as a 1
  } cases[] = {
      {16, 0xFE, nullptr}, {21, 0xFE, nullptr},     {23, 0xFC, "22–30 µs"},
      {31, 0xF8, "30–39 µs"}, {45, 0xF0, "39–48 µs"}, {50, 0xE0, "48–56 µs"},
      {60, 0xC0, "56–65 µs"}, {70, 0x80, "65–74 µs"}, {80, 0x00, "more than 74 µs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holdUs);
    const auto hold = ReadSlotHold(c.echo);
    ASSERT_EQ(hold.has_value(), c.range != nullptr);
    if (!hold) continue;
    EXPECT_EQ(HoldRangeText(*hold), c.range);
    EXPECT_LT(hold->heldPastUs, c.holdUs);
    if (hold->releasedBeforeUs) {
      EXPECT_GT(*hold->releasedBeforeUs, c.holdUs);
    }
  }
  // Not one low stretch from the slot's start: no hold to tell.
  for (uint8_t echo : {0xFF, 0xF4, 0xBC, 0x7F}) EXPECT_FALSE(ReadSlotHold(echo)) << int(echo);
}

TEST(EchoTiming, ShortestHoldOfARead) {
  const auto tooltip = [](const std::string& echoes) {
    const auto hold = ShortestHold(echoes);
    return hold ? HoldTooltipText(*hold) : std::string("none");
  };
  EXPECT_EQ(tooltip("\xFE\xC0\xF8\xFE\xF0"),
            "Its 0 bits held the line 30–39 µs; the read samples at 22 µs.");
  EXPECT_EQ(tooltip("\xF0\xFC\xF8\x80"),
            "Its 0 bits held the line 22–30 µs; the read samples at 22 µs. That is close to the "
            "sample point: a faster device or another temperature may read 0s as 1s.");
  EXPECT_EQ(tooltip(std::string("\x00\x00", 2)),
            "Its 0 bits held the line more than 74 µs; the read samples at 22 µs.");
  EXPECT_EQ(tooltip("\xFE\xFE\xF4"), "none");
}

TEST(EchoTiming, PresencePulses) {
  const struct {
    const char* pulse;  // WAIT:LENGTH in µs after the reset pulse ends
    uint8_t echo;       // its low samples cleared in F0
    const char* text;
  } cases[] = {
      {"15:60", 0xE0, "presence pulse from before 52 µs to 52–156 µs after the reset"},  // 52
      {"30:120", 0xE0, "presence pulse from before 52 µs to 52–156 µs after the reset"},  // 52
      {"60:240", 0x90, "presence pulse from 52–156 µs to 260–365 µs after the reset"},  // 156, 260
      {"55:60", 0xF0, "no presence pulse at 52, 156, 260 or 365 µs after the reset"},  // none
      {"40:200", 0xC0, "presence pulse from before 52 µs to 156–260 µs after the reset"},
      {"200:300", 0x30, "presence pulse from 156–260 µs to past 365 µs after the reset"},
      {"0:400", 0x00, "the line stayed low past 365 µs after the reset"},
  };
  for (const auto& c : cases) EXPECT_EQ(PresenceWindowText(c.echo), c.text) << c.pulse;
}

TEST(EchoTiming, ResetEchoesWithoutOnePulse) {
  // Low, high and low again; the reset pulse itself not seen low.
  for (uint8_t echo : {0xA0, 0x60, 0xF8, 0xFF}) {
    EXPECT_EQ(PresenceWindowOf(echo).kind, PresenceWindow::Kind::Unclear) << int(echo);
    EXPECT_EQ(PresenceWindowText(echo), "no single presence pulse at the sample points");
  }
}

}  // namespace

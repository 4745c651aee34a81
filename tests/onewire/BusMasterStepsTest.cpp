// The bus master's steps: what a reset echo tells, and bytes in and out as slots.

#include <gtest/gtest.h>

#include "BusMaster.h"
#include "PassiveAdapter.h"
#include "RomCode.h"
#include "SimulatedBusExchange.h"

namespace {

// Answers every exchange with a fixed echo and records what was sent.
struct FixedEcho : ByteExchange {
  explicit FixedEcho(std::string echo) : echo(std::move(echo)) {}
  std::string exchange(const std::string& bytes, LineSpeed speed,
                       std::chrono::milliseconds timeout) override {
    sent.push_back({bytes, speed});
    deadlines.push_back(timeout);
    return echo;
  }
  std::string echo;
  std::vector<SimulatedBusExchange::Exchange> sent;
  std::vector<std::chrono::milliseconds> deadlines;
};

TEST(BusMasterSteps, ResetTellsWhatTheEchoSays) {
  const struct {
    std::string echo;
    ResetOutcome outcome;
  } cases[] = {
      {"\xE0", ResetOutcome::Presence},
      {"\x80", ResetOutcome::Presence},
      {"\xF0", ResetOutcome::NoPresence},
      {std::string(1, '\0'), ResetOutcome::LineHeldLow},
      {"", ResetOutcome::NoEcho},
      {"\xFF", ResetOutcome::NoEcho},      // the pulse's own low bits are missing: not its echo
      {"\xFF\xF0", ResetOutcome::NoEcho},  // a byte of the adapter's, then the echo
  };
  for (const auto& c : cases) {
    FixedEcho line(c.echo);
    PassiveAdapter master(line);
    EXPECT_EQ(master.reset(), c.outcome) << int(c.echo.empty() ? -1 : uint8_t(c.echo[0]));
    ASSERT_EQ(line.sent.size(), 1u);
    EXPECT_EQ(line.sent[0].bytes, "\xF0");
    EXPECT_EQ(line.sent[0].speed, LineSpeed::Reset);
    EXPECT_EQ(master.roundTrips(), 1);
  }
}

TEST(BusMasterSteps, ResetOnTheBusModelSeesPresence) {
  SimulatedBusExchange empty;
  SimulatedBusExchange one({*parseRomCode("28 EE 94 F7 27 16 01")});
  EXPECT_EQ(PassiveAdapter(empty).reset(), ResetOutcome::NoPresence);
  EXPECT_EQ(PassiveAdapter(one).reset(), ResetOutcome::Presence);
}

// Read ROM through the byte steps: one round trip for the command, one per byte.
TEST(BusMasterSteps, WritesAndReadsBytesLeastSignificantBitFirst) {
  const RomCode code = *parseRomCode("02 1C B8 01 00 00 00");
  SimulatedBusExchange bus({code});
  PassiveAdapter master(bus);
  ASSERT_EQ(master.reset(), ResetOutcome::Presence);
  master.writeByte(0x33);
  RomCode read{};
  for (uint8_t& byte : read) byte = master.readByte();
  EXPECT_EQ(read, code);
  EXPECT_EQ(master.roundTrips(), 10);
  EXPECT_EQ(bus.exchanges[1].bytes, std::string("\xFF\xFF\x00\x00\xFF\xFF\x00\x00", 8));
  EXPECT_EQ(bus.exchanges[2].bytes, std::string(8, '\xFE'));
}

TEST(BusMasterSteps, BitsAreMaskTwoOfEachEcho) {
  FixedEcho line(std::string("\x02\xFD\xFE\x00", 4));
  PassiveAdapter master(line);
  EXPECT_EQ(master.exchangeSlots(std::string(4, '\xFE')), (SlotBits{true, false, true, false}));
  master.writeBits({true, false, false, true});
  EXPECT_EQ(line.sent[1].bytes, std::string("\xFF\x00\x00\xFF", 4));
  EXPECT_EQ(line.sent[1].speed, LineSpeed::Slots);
}

TEST(BusMasterSteps, AShortOrLongEchoIsNoEcho) {
  FixedEcho line("\xFE\xFE");
  PassiveAdapter master(line);
  EXPECT_THROW(master.readBits(3), NoEchoError);
  EXPECT_THROW(master.readByte(), NoEchoError);
  EXPECT_EQ(master.roundTrips(), 2);
  line.echo = "\xFF\xFE\xFE";
  EXPECT_THROW(master.readBits(2), NoEchoError) << "one byte more than the slots";
}

// Generous but short: the bytes' time on the line plus 100 ms.
TEST(BusMasterSteps, EachExchangeHasADeadlineOfItsLength) {
  FixedEcho line(std::string(200, '\xFE'));
  PassiveAdapter master(line);
  master.reset();
  master.readBits(200);
  EXPECT_EQ(line.deadlines[0], std::chrono::milliseconds(102));  // 10 bit cells at 9600
  EXPECT_EQ(line.deadlines[1], std::chrono::milliseconds(118));  // 2000 bit cells at 115200
}

}  // namespace

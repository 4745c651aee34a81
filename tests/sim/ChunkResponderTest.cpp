#include <gtest/gtest.h>

#include <vector>

#include "ChunkResponder.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

const UartFrame k115200{115200, 8, UartParity::None, 1};
const UartFrame k9600{9600, 8, UartParity::None, 1};

// Chunks arrive at times the test chooses; 20 ms of silence starts a burst.
class ChunkResponderTest : public testing::Test {
 protected:
  ChunkResponse send(const Bytes& bytes, std::chrono::milliseconds after, const UartFrame& frame = k115200) {
    now_ += after;
    return responder_->respond(bytes, frame, now_);
  }
  static FaultModes faults(size_t lose, size_t add, std::optional<size_t> vanishAfter = std::nullopt,
                           bool noAdapter = false) {
    FaultModes modes;
    modes.loseBytes = lose;
    modes.addBytes = add;
    modes.vanishAfterBytes = vanishAfter;
    modes.noAdapter = noAdapter;
    return modes;
  }
  void make(const FaultModes& faults, std::vector<RomCode> devices = {}, const BusProfile& profile = {}) {
    responder_.emplace(devices, faults, 20ms, profile);
  }

  uint16_t readTemperature(const RomCode& code, std::chrono::milliseconds after);

  std::optional<ChunkResponder> responder_;
  ChunkResponder::Clock::time_point now_{};
};

TEST_F(ChunkResponderTest, WithoutFaultsAnswersWithTheBusEcho) {
  make({}, {*parseRomCode("01 AA BB CC DD EE FF")});
  EXPECT_EQ(send({0xF0}, 0ms, k9600).echo, Bytes{0xE0});
  EXPECT_EQ(send({0xFF, 0x00, 0xFE}, 200ms).echo, (Bytes{0xFF, 0x00, 0xFE}));
}

TEST_F(ChunkResponderTest, LoseDropsTheFirstEchoBytesOfEachBurst) {
  make(faults(3, 0));
  EXPECT_EQ(send({0x01, 0x02}, 0ms).echo, Bytes{});
  EXPECT_EQ(send({0x03, 0x04}, 5ms).echo, Bytes{0x04}) << "same burst: one more lost";
  EXPECT_EQ(send({0x05}, 19ms).echo, Bytes{0x05});
  EXPECT_EQ(send({0x06, 0x07, 0x08, 0x09}, 20ms).echo, Bytes{0x09}) << "new burst after 20 ms";
}

TEST_F(ChunkResponderTest, AddPutsFillBytesBeforeTheEchoOfEachBurst) {
  make(faults(0, 2));
  EXPECT_EQ(send({0x10}, 0ms).echo, (Bytes{0xFF, 0xFF, 0x10}));
  EXPECT_EQ(send({0x11}, 1ms).echo, Bytes{0x11});
  EXPECT_EQ(send({0x12}, 300ms).echo, (Bytes{0xFF, 0xFF, 0x12}));
}

TEST_F(ChunkResponderTest, AddedBytesAreNotCountedAsLost) {
  make(faults(1, 1));
  EXPECT_EQ(send({0x20, 0x21}, 0ms).echo, (Bytes{0xFF, 0x21}));
}

TEST_F(ChunkResponderTest, VanishesOnceTheGivenByteCountIsAnswered) {
  make(faults(0, 0, 5));
  ChunkResponse first = send({1, 2, 3}, 0ms);
  EXPECT_EQ(first.echo, (Bytes{1, 2, 3}));
  EXPECT_FALSE(first.vanish);
  ChunkResponse second = send({4, 5, 6, 7}, 50ms);
  EXPECT_EQ(second.echo, (Bytes{4, 5})) << "bytes after the fifth are not answered";
  EXPECT_TRUE(second.vanish);
}

TEST_F(ChunkResponderTest, VanishAfterZeroAnswersNothing) {
  make(faults(0, 0, 0));
  ChunkResponse response = send({0xF0}, 0ms, k9600);
  EXPECT_TRUE(response.echo.empty());
  EXPECT_TRUE(response.vanish);
}

TEST_F(ChunkResponderTest, NoAdapterAnswersNothingAndLeavesTheBusAlone) {
  make(faults(0, 0, std::nullopt, true), {*parseRomCode("01 AA BB CC DD EE FF")});
  EXPECT_TRUE(send({0xF0}, 0ms, k9600).echo.empty());
  EXPECT_FALSE(responder_->bus().devices()[0].listening()) << "the reset never reached the bus";
}

TEST_F(ChunkResponderTest, ZeroRateSendsNothing) {
  make({});
  EXPECT_TRUE(send({0xF0}, 0ms, {0, 8, UartParity::None, 1}).echo.empty());
}

TEST_F(ChunkResponderTest, NewDevicesTakeEffectOnTheNextChunk) {
  make({});
  EXPECT_EQ(send({0xF0}, 0ms, k9600).echo, Bytes{0xF0});
  responder_->setDevices({*parseRomCode("01 AA BB CC DD EE FF")});
  EXPECT_EQ(send({0xF0}, 100ms, k9600).echo, Bytes{0xE0});
}

const RomCode kDs18b20{0x28, 0xEE, 0x94, 0xF7, 0x27, 0x16, 0x01, 0x8D};
const RomCode kDs1990{0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x2F};

Bytes commandSlots(uint8_t command) {
  Bytes slots;
  for (int bit = 0; bit < 8; ++bit) slots.push_back((command >> bit) & 1 ? 0xFF : 0x00);
  return slots;
}

// The ROM bits a run of read slots gave, LSB first from `firstBit` on.
RomCode bitsRead(const Bytes& echo, size_t firstSlot, int firstBit, RomCode code = {}) {
  for (size_t i = firstSlot; i < echo.size(); ++i) {
    const int bit = firstBit + static_cast<int>(i - firstSlot);
    const auto mask = static_cast<uint8_t>(1u << (bit % 8));
    code[bit / 8] = (echo[i] & 0x02) ? code[bit / 8] | mask : code[bit / 8] & ~mask;
  }
  return code;
}

RomCode wiredAnd(const RomCode& a, const RomCode& b) {
  RomCode both{};
  for (size_t i = 0; i < both.size(); ++i) both[i] = a[i] & b[i];
  return both;
}

// Two devices answer a read ROM; one leaves after the reset, the command and 32 read slots.
// The first half of the code is what the line ANDs from both; the rest is the stayer's own.
TEST_F(ChunkResponderTest, ADeviceLeavingMidReadLeavesTheOthersAnswering) {
  const Bytes readSlots(64, 0xFE);
  Bytes firstHalf = commandSlots(0x33);
  firstHalf.insert(firstHalf.end(), 32, 0xFE);
  const Bytes secondHalf(32, 0xFE);
  const RomCode firstHalfMask{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};

  const struct {
    const char* name;
    bool byDeparture;  // else setDevices between two chunks
  } cases[] = {{"departure within one chunk", true}, {"setDevices between chunks", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultModes modes;
    if (c.byDeparture) modes.departures = {{kDs1990, 1 + 8 + 32}};
    make(modes, {kDs18b20, kDs1990});
    ASSERT_EQ(send({0xF0}, 0ms, k9600).echo.size(), 1u);
    Bytes echo;
    if (c.byDeparture) {
      Bytes all = commandSlots(0x33);
      all.insert(all.end(), readSlots.begin(), readSlots.end());
      echo = send(all, 1ms).echo;
    } else {
      echo = send(firstHalf, 1ms).echo;
      responder_->setDevices({kDs18b20});
      const Bytes rest = send(secondHalf, 1ms).echo;
      echo.insert(echo.end(), rest.begin(), rest.end());
    }
    ASSERT_EQ(echo.size(), 72u);
    const RomCode read = bitsRead(echo, 8, 0);
    const RomCode both = wiredAnd(kDs18b20, kDs1990);
    for (size_t i = 0; i < read.size(); ++i)
      EXPECT_EQ(read[i], firstHalfMask[i] ? both[i] : kDs18b20[i]) << "byte " << i;
    EXPECT_EQ(responder_->bus().devices().size(), 1u);
  }
}

TEST_F(ChunkResponderTest, ATouchingDeviceIsOnTheBusOnlyWhileItsScheduleSaysSo) {
  make({});
  responder_->setTouching({{kDs1990, 1500ms, 2500ms}}, now_);
  const struct {
    std::chrono::milliseconds after;  // since the previous chunk
    uint8_t resetEcho;
  } resets[] = {
      {0ms, 0xE0},  // on from the start
      {1499ms, 0xE0},  // still on
      {1ms, 0xF0},  // 1.5 s: taken away
      {2499ms, 0xF0},  // 3999 ms: still off
      {1ms, 0xE0},  // 4 s: touched again
      {6000ms, 0xF0},  // 10 s: off (on again from 12 s)
  };
  for (const auto& r : resets) {
    const auto echo = send({0xF0}, r.after, k9600).echo;
    EXPECT_EQ(echo, Bytes{r.resetEcho}) << "at " << (now_ - ChunkResponder::Clock::time_point{}).count();
  }
}

// Leaving mid-read, it stops answering from the next chunk; touched again it is a fresh
// device that waits for a reset, also when no chunk came while it was away.
TEST_F(ChunkResponderTest, ATouchingDeviceLeavesMidReadAndComesBackFresh) {
  Bytes firstHalf = commandSlots(0x33);
  firstHalf.insert(firstHalf.end(), 32, 0xFE);
  const Bytes readSlots(32, 0xFE);
  for (const bool chunkWhileAway : {true, false}) {
    SCOPED_TRACE(chunkWhileAway ? "a chunk while it is away" : "no chunk while it is away");
    make({});
    now_ = {};
    responder_->setTouching({{kDs18b20, 1500ms, 2500ms}}, now_);
    send({0xF0}, 1400ms, k9600);
    const Bytes echo = send(firstHalf, 50ms).echo;
    ASSERT_EQ(echo.size(), 40u);
    EXPECT_EQ(bitsRead(echo, 8, 0)[0], kDs18b20[0]) << "on the bus until 1.5 s";
    if (chunkWhileAway) {
      EXPECT_EQ(send(readSlots, 50ms).echo, readSlots) << "gone at 1.5 s";
    }
    now_ = ChunkResponder::Clock::time_point{} + 4100ms;
    EXPECT_EQ(send(readSlots, 0ms).echo, readSlots) << "touched again at 4 s, no reset yet";
    EXPECT_EQ(send({0xF0}, 1ms, k9600).echo, Bytes{0xE0});
  }
}

// Skip ROM + Convert T at 115200 bit/s, after a reset.
Bytes convertAll() {
  Bytes slots = commandSlots(0xCC);
  const Bytes convert = commandSlots(0x44);
  slots.insert(slots.end(), convert.begin(), convert.end());
  return slots;
}

// Reset `after` the last chunk, match ROM and read scratchpad at once; its first two
// bytes (the temperature).
uint16_t ChunkResponderTest::readTemperature(const RomCode& code, std::chrono::milliseconds after) {
  EXPECT_EQ(send({0xF0}, after, k9600).echo, Bytes{0xE0});
  Bytes slots = commandSlots(0x55);
  for (const uint8_t byte : code) {
    const Bytes bits = commandSlots(byte);
    slots.insert(slots.end(), bits.begin(), bits.end());
  }
  const Bytes read = commandSlots(0xBE);
  slots.insert(slots.end(), read.begin(), read.end());
  slots.insert(slots.end(), 16, 0xFE);
  const Bytes echo = send(slots, 0ms).echo;
  uint16_t value = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (echo.at(echo.size() - 16 + bit) & 0x02) value |= static_cast<uint16_t>(1u << bit);
  return value;
}

// A parasite-powered conversion lasts from the chunk that asked for it to the next chunk's
// arrival: the master's wait is taken from the clock, not from the bytes' time on the wire.
TEST_F(ChunkResponderTest, ConversionsFollowTheArrivalTimes) {
  const struct {
    std::chrono::milliseconds wait;
    uint16_t temperature;
  } cases[] = {{749ms, 0x0550}, {750ms, 0x0171}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait.count());
    BusProfile profile;
    profile.celsius[kDs18b20] = 23.0625;
    profile.parasite.insert(kDs18b20);
    make({}, {kDs18b20}, profile);
    ASSERT_EQ(send({0xF0}, 0ms, k9600).echo, Bytes{0xE0});
    send(convertAll(), 1ms);
    EXPECT_EQ(readTemperature(kDs18b20, c.wait), c.temperature);
  }
}

TEST_F(ChunkResponderTest, ATouchingThermometerIsFreshOnEachTouch) {
  BusProfile profile;
  profile.celsius[kDs18b20] = 23.0625;
  make({}, {}, profile);
  responder_->setTouching({{kDs18b20, 1500ms, 2500ms}}, now_);
  ASSERT_EQ(send({0xF0}, 0ms, k9600).echo, Bytes{0xE0});
  send(convertAll(), 1ms);
  EXPECT_EQ(readTemperature(kDs18b20, 750ms), 0x0171) << "converted during the first touch";
  now_ = ChunkResponder::Clock::time_point{} + 4100ms;
  EXPECT_EQ(readTemperature(kDs18b20, 0ms), 0x0550) << "touched again: the power-on value";
}

}  // namespace

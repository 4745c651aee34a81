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
  void make(const FaultModes& faults, std::vector<RomCode> devices = {}) {
    responder_.emplace(devices, faults, 20ms);
  }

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

}  // namespace

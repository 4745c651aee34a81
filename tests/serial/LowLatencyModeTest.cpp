// Low-latency mode is turned on where the driver has it and put back on close.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "LowLatencyMode.h"
#include "PseudoTerminal.h"

namespace {

// A driver's settings in memory; records every write.
class RecordingDriver : public LowLatencyMode {
public:
  // The driver's current settings: readSettings copies them out and each accepted write replaces
  // them, so a later read sees what was last written.
  serial_struct settings{};
  // When nonzero, the matching call returns this value and changes neither settings nor writes,
  // standing for a driver that refuses.
  int readError = 0;
  int writeError = 0;
  // Every accepted write in order; its size counts how often enter and leave wrote.
  std::vector<serial_struct> writes;

protected:
  int readSettings(int, serial_struct& out) override {
    if (readError) return readError;
    out = settings;
    return 0;
  }
  int writeSettings(int, const serial_struct& in) override {
    if (writeError) return writeError;
    writes.push_back(in);
    settings = in;
    return 0;
  }
};

// Flags unrelated to low latency, so the tests can check that only ASYNC_LOW_LATENCY changes and
// these survive both ways.
constexpr int kOtherFlags = ASYNC_SKIP_TEST | ASYNC_SPD_HI;

TEST(LowLatencyMode, IsTurnedOnAndBackOffLeavingTheDriversOtherSettings) {
  RecordingDriver driver;
  driver.settings.flags = kOtherFlags;
  driver.settings.baud_base = 115200;
  EXPECT_TRUE(driver.enter(3));
  ASSERT_EQ(driver.writes.size(), 1u);
  EXPECT_EQ(driver.writes[0].flags, kOtherFlags | ASYNC_LOW_LATENCY);
  EXPECT_EQ(driver.writes[0].baud_base, 115200);

  driver.leave(3);
  ASSERT_EQ(driver.writes.size(), 2u);
  EXPECT_EQ(driver.writes[1].flags, kOtherFlags);
  driver.leave(3);  // once only
  EXPECT_EQ(driver.writes.size(), 2u);
}

// With the flag already set, enter still reports success but writes nothing, and leave must not
// clear a flag it did not set.
TEST(LowLatencyMode, AlreadyOnIsSomeoneElsesAndStaysOn) {
  RecordingDriver driver;
  driver.settings.flags = kOtherFlags | ASYNC_LOW_LATENCY;
  EXPECT_TRUE(driver.enter(3));
  driver.leave(3);
  EXPECT_TRUE(driver.writes.empty());
  EXPECT_EQ(driver.settings.flags, kOtherFlags | ASYNC_LOW_LATENCY);
}

TEST(LowLatencyMode, ADriverThatRefusesIsLeftAsItIs) {
  for (const int error : {ENOTTY, EINVAL}) {
    RecordingDriver withoutSettings;
    withoutSettings.readError = error;
    EXPECT_FALSE(withoutSettings.enter(3));
    withoutSettings.leave(3);
    EXPECT_TRUE(withoutSettings.writes.empty());

    RecordingDriver refusesChange;
    refusesChange.settings.flags = kOtherFlags;
    refusesChange.writeError = error;
    EXPECT_FALSE(refusesChange.enter(3));
    // Cleared so any write leave tried would be recorded; none may happen, since enter's write
    // never took effect.
    refusesChange.writeError = 0;
    refusesChange.leave(3);  // nothing of ours to put back
    EXPECT_TRUE(refusesChange.writes.empty());
    EXPECT_EQ(refusesChange.settings.flags, kOtherFlags);
  }
}

TEST(LowLatencyMode, APseudoTerminalHasNone) {
  PseudoTerminal pty;
  const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  LowLatencyMode mode;
  EXPECT_FALSE(mode.enter(fd));
  mode.leave(fd);
  ::close(fd);
}

}  // namespace

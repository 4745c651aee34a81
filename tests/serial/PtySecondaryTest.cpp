// Only a pseudo-terminal's secondary side can carry an exclusive flag whose
// holder is gone.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "PseudoTerminal.h"
#include "PtySecondary.h"

namespace {

// One device number and whether isPtySecondary must accept it; name is only for test output.
struct DeviceCase {
  const char* name;
  unsigned int major;
  unsigned int minor;
  bool ptySecondary;
};
void PrintTo(const DeviceCase& device, std::ostream* out) { *out << device.name; }

class PtySecondaryDevice : public ::testing::TestWithParam<DeviceCase> {
public:
  // Each instance is named after its case, so the names must be unique identifiers.
  static std::string nameOf(const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; }
};

// makedev builds the same dev_t form that stat reports in st_rdev.
TEST_P(PtySecondaryDevice, IsToldByItsNumber) {
  EXPECT_EQ(isPtySecondary(makedev(GetParam().major, GetParam().minor)), GetParam().ptySecondary);
}

// The edges are majors 136 and 143, both accepted, with 135 and 144 refused; a minor of 5000
// checks that large minors still count, and the other devices check that nearby terminal kinds are
// refused.
INSTANTIATE_TEST_SUITE_P(Devices, PtySecondaryDevice,
                         ::testing::Values(DeviceCase{"FirstPts", 136, 0, true},
                                           DeviceCase{"PtsBeyondAnEightBitMinor", 136, 5000, true},
                                           DeviceCase{"LastPtsMajor", 143, 255, true},
                                           DeviceCase{"BelowThePtsMajors", 135, 0, false},
                                           DeviceCase{"AboveThePtsMajors", 144, 0, false},
                                           DeviceCase{"SerialPort", 4, 64, false},
                                           DeviceCase{"UsbSerialAdapter", 188, 0, false},
                                           DeviceCase{"UsbModem", 166, 0, false},
                                           DeviceCase{"PtyMultiplexer", 5, 2, false},
                                           DeviceCase{"LegacyPtySecondary", 3, 0, false}),
                         PtySecondaryDevice::nameOf);

// A real pseudo-terminal's st_rdev ties the ranges above to the numbers the running system hands
// out.
TEST(PtySecondaryDevice, IncludesTheSecondarySideOfARealPseudoTerminal) {
  PseudoTerminal pty;
  struct stat status {};
  ASSERT_EQ(stat(pty.slavePath().c_str(), &status), 0);
  EXPECT_TRUE(isPtySecondary(status.st_rdev));
}

}  // namespace

// The serial component's rules, checked against a recording device.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "EComPort.h"
#include "ErrorOf.h"
#include "FakeSerialDevice.h"
#include "ListedPorts.h"
#include "TComPort.h"

namespace {

// Fixture whose port owns a FakeSerialDevice that records into the shared FakeDeviceState, so each
// test keeps `device` to read what reached the device and to inject errors; the port list is empty
// because only the enumeration test needs names.
struct ComPortLogic : ::testing::Test {
  std::shared_ptr<FakeDeviceState> device = std::make_shared<FakeDeviceState>();
  TComPort port{std::make_unique<FakeSerialDevice>(device),
                std::make_shared<ListedPorts>(std::vector<std::string>{})};
};

TEST_F(ComPortLogic, OpenMapsThePortNameAndLeavesDisabledLinesLow) {
  port.SetPort("COM3");
  port.Open();
  // A COM name maps to a ttyS device one lower, so COM3 becomes /dev/ttyS2.
  EXPECT_EQ(device->openedPath, "/dev/ttyS2");
  // A fresh open leaves DTR and RTS low and applies exactly one line configuration, carrying the
  // defaults of 9600 bits per second and eight data bits.
  EXPECT_FALSE(device->dtr);
  EXPECT_FALSE(device->rts);
  ASSERT_EQ(device->configs.size(), 1u);
  EXPECT_EQ(device->configs[0].bitsPerSecond, 9600);
  EXPECT_EQ(device->configs[0].dataBits, TDataBits::dbEight);
}

TEST_F(ComPortLogic, SameRateTouchesNothingAndANewRateReappliesKeepingTheLines) {
  port.Open();
  port.SetDTR(true);
  port.SetRTS(true);
  const int callsBefore = device->lineCalls;

  // Setting the rate the port already has applies nothing: no new configuration and no modem-line
  // call.
  port.SetBaudRate(TBaudRate::br9600);
  EXPECT_EQ(device->configs.size(), 1u);
  EXPECT_EQ(device->lineCalls, callsBefore);
  EXPECT_TRUE(device->dtr && device->rts);

  // A different rate applies a second configuration, and the levels raised by hand before it are
  // still up afterwards.
  port.SetBaudRate(TBaudRate::br115200);
  ASSERT_EQ(device->configs.size(), 2u);
  EXPECT_EQ(device->configs[1].bitsPerSecond, 115200);
  EXPECT_TRUE(device->dtr);
  EXPECT_TRUE(device->rts);
}

// Whatever applies the line configuration again leaves DTR and RTS as last
// set; a new open starts from the designed levels (both low).
TEST_F(ComPortLogic, LinesSetByHandOutliveEveryReapplication) {
  // Each entry flips one setting between two values, whatever it is now, so every call is a real
  // change and applies exactly one configuration.
  const std::pair<const char*, std::function<void()>> reapplications[] = {
      {"rate", [&] { port.SetBaudRate(port.BaudRate() == TBaudRate::br300 ? TBaudRate::br600
                                                                          : TBaudRate::br300); }},
      {"parity", [&] { port.SetParityBits(port.ParityBits() == TParityBits::prOdd
                                              ? TParityBits::prEven : TParityBits::prOdd); }},
      {"update", [&] {
         port.BeginUpdate();
         // Inside BeginUpdate/EndUpdate the two changes are applied together once, at EndUpdate,
         // which the single-configuration check in the loop confirms.
         port.SetBaudRate(port.BaudRate() == TBaudRate::br300 ? TBaudRate::br600 : TBaudRate::br300);
         port.SetStopBits(port.StopBits() == TStopBits::sbOneStopBit ? TStopBits::sbTwoStopBits
                                                                     : TStopBits::sbOneStopBit);
         port.EndUpdate();
       }},
      {"flow", [&] {
         // FlowControl hands back a copy, so the change reaches the port only through
         // SetFlowControl.
         TComFlowControl flow = port.FlowControl();
         flow.SetFlowControl(flow.FlowControl() == TFlowControl::fcSoftware ? TFlowControl::fcNone
                                                                            : TFlowControl::fcSoftware);
         port.SetFlowControl(flow);
       }},
  };
  port.Open();
  // Three level pairs, each run through every reapplication, so a reapplication that forced either
  // line to one level would fail in at least one pair.
  for (const auto& [dtr, rts] : {std::pair{true, false}, {false, true}, {true, true}}) {
    port.SetDTR(dtr);
    port.SetRTS(rts);
    for (const auto& [name, reapply] : reapplications) {
      const size_t configsBefore = device->configs.size();
      reapply();
      // The name in the message tells which reapplication broke the rule.
      ASSERT_EQ(device->configs.size(), configsBefore + 1) << name;
      EXPECT_EQ(device->dtr, dtr) << name;
      EXPECT_EQ(device->rts, rts) << name;
    }
  }
  // Close and reopen: the levels set by hand are dropped, and the next reapplication keeps both
  // lines low.
  port.Close();
  port.Open();
  EXPECT_FALSE(device->dtr || device->rts);
  port.SetBaudRate(port.BaudRate() == TBaudRate::br300 ? TBaudRate::br600 : TBaudRate::br300);
  EXPECT_FALSE(device->dtr || device->rts);
}

TEST_F(ComPortLogic, AWriteCutShortByItsTimeOutTellsWhatWent) {
  port.Open();
  // The fake fails the write with ETIMEDOUT after passing 3 bytes; the message carries that
  // errno's number, 110, and the counts, 3 of 72.
  device->transferError = ETIMEDOUT;
  device->writtenBeforeError = 3;
  EXPECT_EQ(errorOf([&] { port.WriteStr(std::string(72, '\xFE')); }),
            "WriteFile function failed (win error code: 110) after 3 of 72 bytes");
  EXPECT_TRUE(port.Connected());  // a stalled line is still there
  // Only the bytes sent before the failure reached the device.
  EXPECT_EQ(device->writtenBytes, std::string(3, '\xFE'));
}

TEST_F(ComPortLogic, AnEmptyPortNameOpensNothing) {
  port.SetPort("");
  // An empty name fails with ENOENT's code 2 before the device is asked to open anything.
  EXPECT_EQ(errorOf([&] { port.Open(); }), "Unable to open com port (win error code: 2)");
  EXPECT_EQ(device->opens, 0);
  EXPECT_TRUE(device->openedPath.empty());
}

TEST_F(ComPortLogic, ClosedPortOnlyStoresSettings) {
  // While closed, setters only store their values; nothing reaches the device until Open, which
  // then applies the stored 128000 rate and the name with /dev/ put in front.
  port.SetBaudRate(TBaudRate::br128000);
  port.SetPort("ttyUSB0");
  EXPECT_TRUE(device->configs.empty());
  port.Open();
  EXPECT_EQ(device->openedPath, "/dev/ttyUSB0");
  EXPECT_EQ(device->configs.back().bitsPerSecond, 128000);
}

TEST_F(ComPortLogic, UpdateAppliesSeveralSettingsTogether) {
  port.Open();
  port.BeginUpdate();
  port.SetBaudRate(TBaudRate::br19200);
  port.SetDataBits(TDataBits::dbSeven);
  port.SetParityBits(TParityBits::prMark);
  port.SetStopBits(TStopBits::sbTwoStopBits);
  // During an update the setters only collect; the device still has just the configuration from
  // Open.
  EXPECT_EQ(device->configs.size(), 1u);
  port.EndUpdate();
  ASSERT_EQ(device->configs.size(), 2u);
  const LineConfig& applied = device->configs[1];
  EXPECT_EQ(applied.bitsPerSecond, 19200);
  EXPECT_EQ(applied.dataBits, TDataBits::dbSeven);
  EXPECT_EQ(applied.parity, TParityBits::prMark);
  EXPECT_EQ(applied.stopBits, TStopBits::sbTwoStopBits);
}

TEST_F(ComPortLogic, FlowControlReachesTheLineConfiguration) {
  port.Open();
  TComFlowControl flow = port.FlowControl();
  flow.SetFlowControl(TFlowControl::fcHardware);
  port.SetFlowControl(flow);
  // Hardware flow turns on the RTS/CTS handshake and leaves XON/XOFF off.
  EXPECT_TRUE(device->configs.back().rtsCtsHandshake);
  EXPECT_FALSE(device->configs.back().xonXoffIn);
  EXPECT_FALSE(device->dtr);  // DTR control stays disabled

  // Software flow reverses this: no RTS/CTS, XON/XOFF in both directions.
  flow.SetFlowControl(TFlowControl::fcSoftware);
  port.SetFlowControl(flow);
  EXPECT_FALSE(device->configs.back().rtsCtsHandshake);
  EXPECT_TRUE(device->configs.back().xonXoffIn && device->configs.back().xonXoffOut);
}

TEST_F(ComPortLogic, ModemLinesOnADeviceWithoutThemRaiseNothing) {
  port.Open();
  // ENOTTY and EINVAL from the modem-line calls count as a device without modem lines and are
  // swallowed, also when a reapplied configuration sets the lines.
  for (int error : {ENOTTY, EINVAL}) {
    device->modemLineError = error;
    EXPECT_NO_THROW(port.SetDTR(true));
    EXPECT_NO_THROW(port.SetRTS(false));
    EXPECT_NO_THROW(port.SetBaudRate(port.BaudRate() == TBaudRate::br300 ? TBaudRate::br600
                                                                         : TBaudRate::br300));
  }
  // Any other modem-line error, here EIO, is raised with its number.
  device->modemLineError = EIO;
  try {
    port.SetDTR(true);
    FAIL() << "no error";
  } catch (const EComPort& e) {
    EXPECT_STREQ(e.what(), "EscapeCommFunction function failed (win error code: 5)");
  }
}

TEST_F(ComPortLogic, AFailedOpenLeavesThePortClosed) {
  device->openError = ENOENT;
  try {
    port.Open();
    FAIL() << "no error";
  } catch (const EComPort& e) {
    EXPECT_STREQ(e.what(), "Unable to open com port (win error code: 2)");
  }
  EXPECT_FALSE(port.Connected());
}

// A step of the opening that fails, and how the fake device fails it.
struct FailingOpenStep {
  const char* name;
  // Member pointer to the FakeDeviceState field that injects this step's errno.
  int FakeDeviceState::*error;
  // The errno the step fails with, which the open's message then carries.
  int code;
};
// Test names and messages show the step, not the object's bytes.
void PrintTo(const FailingOpenStep& step, std::ostream* out) { *out << step.name; }

class ComPortOpenFailure : public ComPortLogic,
                           public ::testing::WithParamInterface<FailingOpenStep> {};

TEST_P(ComPortOpenFailure, LeavesThePortClosedAndReportsTheOpening) {
  // Sets the chosen fake error field through the member pointer.
  device.get()->*GetParam().error = GetParam().code;
  EXPECT_EQ(errorOf([&] { port.Open(); }),
            "Unable to open com port (win error code: " + std::to_string(GetParam().code) + ")");
  EXPECT_FALSE(port.Connected());
  EXPECT_FALSE(device->open);  // the device is released again
  // LastOpenError keeps the errno of the step that failed.
  EXPECT_EQ(port.LastOpenError(), GetParam().code);
  // After the failed open the port acts as closed: a purge reports the closed-port code 9.
  EXPECT_EQ(errorOf([&] { port.ClearBuffer(true, true); }),
            "PurgeComm function failed (win error code: 9)");

  // Clearing the injected error lets the next open succeed and resets LastOpenError to 0.
  device.get()->*GetParam().error = 0;
  port.Open();
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.LastOpenError(), 0);
}

// One case for each step of opening: the device open, the line configuration and the modem lines.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, ComPortOpenFailure,
    ::testing::Values(FailingOpenStep{"Device", &FakeDeviceState::openError, EACCES},
                      FailingOpenStep{"LineSettings", &FakeDeviceState::configureError, EINVAL},
                      FailingOpenStep{"ModemLines", &FakeDeviceState::modemLineError, EIO}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is an errno that means the device has gone.
class ComPortVanished : public ComPortLogic, public ::testing::WithParamInterface<int> {};

TEST_P(ComPortVanished, TheFirstErrorReleasesItAndCloseRaisesNothing) {
  port.Open();
  // A purge failing with such an errno releases the device at once, so the port is no longer
  // connected and a later Close has nothing left to report.
  device->purgeError = GetParam();
  EXPECT_EQ(errorOf([&] { port.ClearBuffer(true, true); }),
            "PurgeComm function failed (win error code: " + std::to_string(GetParam()) + ")");
  EXPECT_FALSE(port.Connected());
  EXPECT_FALSE(device->open);
  EXPECT_EQ(errorOf([&] { port.Close(); }), "no error");

  device->purgeError = 0;
  port.Open();
  // The same holds for a transfer error that InputCount meets after reopening.
  device->transferError = GetParam();
  EXPECT_EQ(errorOf([&] { port.InputCount(); }),
            "ClearCommError function failed (win error code: " + std::to_string(GetParam()) + ")");
  EXPECT_FALSE(port.Connected());
  EXPECT_FALSE(device->open);
}

TEST_F(ComPortLogic, OtherErrorsLeaveThePortOpen) {
  port.Open();
  // EINVAL is not one of the vanishing errors: the read fails, yet the device stays open.
  device->transferError = EINVAL;
  EXPECT_EQ(errorOf([&] { port.ReadStr(1); }), "ReadFile function failed (win error code: 22)");
  EXPECT_TRUE(port.Connected());
  EXPECT_TRUE(device->open);
}

// Each case is named by its errno's symbolic name from strerrorname_np, such as EIO.
INSTANTIATE_TEST_SUITE_P(UnpluggedOrHungUp, ComPortVanished, ::testing::Values(EIO, ENXIO, ENODEV),
                         [](const auto& info) { return std::string(strerrorname_np(info.param)); });

TEST_F(ComPortLogic, AFailingCloseOfALiveDeviceIsReportedAfterItsRelease) {
  port.Open();
  // With a live device, a purge failing during Close is raised, but only after the device has been
  // released.
  device->purgeError = EINVAL;
  EXPECT_EQ(errorOf([&] { port.Close(); }), "PurgeComm function failed (win error code: 22)");
  EXPECT_FALSE(port.Connected());
  EXPECT_FALSE(device->open);
}

TEST_F(ComPortLogic, ANewPortNameReplacesTheDeviceWhateverItsCloseSays) {
  port.Open();
  device->purgeError = EINVAL;  // the old device's close fails
  // SetPort on an open port closes and reopens at the new name; the old close's error is
  // swallowed, and COM2 opens /dev/ttyS1 as the second open.
  EXPECT_EQ(errorOf([&] { port.SetPort("COM2"); }), "no error");
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(device->openedPath, "/dev/ttyS1");
  EXPECT_EQ(device->opens, 2);

  device->openError = ENOENT;  // only the opening's error is raised
  // The failed reopen leaves the port closed with the device released.
  EXPECT_EQ(errorOf([&] { port.SetPort("COM3"); }), "Unable to open com port (win error code: 2)");
  EXPECT_FALSE(port.Connected());
  EXPECT_FALSE(device->open);
}

TEST(ComPortList, SortsWithoutRegardToCaseAndKeepsTheOldListOnFailure) {
  // The source lists duplicates in mixed case; EnumComPorts replaces the caller's list, sorted
  // without regard to case and keeping the duplicate, so com1, COM10 and COM2 order as com1, com10
  // and com2 do.
  TComPort listed(std::make_unique<FakeSerialDevice>(std::make_shared<FakeDeviceState>()),
                  std::make_shared<ListedPorts>(
                      std::vector<std::string>{"COM2", "COM10", "com1", "COM2"}));
  std::vector<std::string> names{"old"};
  listed.EnumComPorts(names);
  EXPECT_EQ(names, (std::vector<std::string>{"com1", "COM10", "COM2", "COM2"}));

  TComPort failing(std::make_unique<FakeSerialDevice>(std::make_shared<FakeDeviceState>()),
                   std::make_shared<ListedPorts>(std::vector<std::string>{}, true));
  // This source is made to fail: the exception leaves the four names from the earlier call in
  // place.
  EXPECT_THROW(failing.EnumComPorts(names), EComPort);
  EXPECT_EQ(names.size(), 4u);
}

}  // namespace

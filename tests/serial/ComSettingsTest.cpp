#include <gtest/gtest.h>

#include "ComFlowControl.h"
#include "ComSettings.h"
#include "PortNames.h"

TEST(ComSettings, TextToRateIgnoresCaseAndFallsBackTo9600) {
  struct Case {
    const char* text;
    TBaudRate rate;
  } cases[] = {{"115200", TBaudRate::br115200}, {"custom", TBaudRate::brCustom},
               {"110", TBaudRate::br110},       {"256000", TBaudRate::br256000},
               {"230400", TBaudRate::br9600},   {"0", TBaudRate::br9600},
               {"", TBaudRate::br9600},         {" 9600", TBaudRate::br9600}};
  for (const Case& c : cases) EXPECT_EQ(StrToBaudRate(c.text), c.rate) << c.text;
  EXPECT_EQ(StrToParity("space"), TParityBits::prSpace);
  EXPECT_EQ(StrToStopBits("1.5"), TStopBits::sbOne5StopBits);
  EXPECT_EQ(baudRateBitsPerSecond(TBaudRate::brCustom), 9600);
  EXPECT_EQ(baudRateBitsPerSecond(TBaudRate::br14400), 14400);
}

TEST(ComSettings, EveryTextConvertsBackToItsValue) {
  for (size_t i = 0; i < baudRateTexts().size(); ++i)
    EXPECT_EQ(BaudRateToStr(StrToBaudRate(baudRateTexts()[i])), baudRateTexts()[i]);
  for (const std::string& text : flowControlTexts())
    EXPECT_EQ(FlowControlToStr(StrToFlowControl(text)), text);
}

TEST(ComFlowControl, SummaryBothWays) {
  for (TFlowControl summary :
       {TFlowControl::fcHardware, TFlowControl::fcSoftware, TFlowControl::fcNone}) {
    TComFlowControl flow;
    flow.ControlDTR = TDTRFlowControl::dtrEnable;
    flow.OutDSRFlow = true;
    flow.SetFlowControl(summary);
    EXPECT_EQ(flow.FlowControl(), summary);
    EXPECT_EQ(flow.ControlDTR, TDTRFlowControl::dtrEnable);  // untouched
    EXPECT_TRUE(flow.OutDSRFlow);
  }
  TComFlowControl designed;
  EXPECT_EQ(designed.FlowControl(), TFlowControl::fcNone);

  TComFlowControl mixed;
  mixed.XonXoffIn = true;  // only one direction: no summary fits
  EXPECT_EQ(mixed.FlowControl(), TFlowControl::fcCustom);
  const TComFlowControl before = mixed;
  mixed.SetFlowControl(TFlowControl::fcCustom);
  EXPECT_EQ(mixed, before);
}

TEST(PortNames, MapToDevicePaths) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {{"COM1", "/dev/ttyS0"},       {"com12", "/dev/ttyS11"},
               {"ttyUSB0", "/dev/ttyUSB0"},  {"/dev/pts/3", "/dev/pts/3"},
               {"COM0", "/dev/COM0"},        {"COMX", "/dev/COMX"},
               {"./ttyLocal", "./ttyLocal"}, {"", "/dev/"}};
  for (const Case& c : cases) EXPECT_EQ(devicePathForPort(c.name), c.path) << c.name;
}

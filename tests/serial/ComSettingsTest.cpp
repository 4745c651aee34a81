/*
 * Checks the plain conversions the serial settings rest on: each rate, data-bit count, stop-bit
 * setting, parity and flow summary to its text and back, and each rate to the bits per second it
 * runs at. Text parsing must match exactly, ignoring ASCII case only, and any other rate text
 * falls back to 9600. TComFlowControl's summary is checked both ways against its separate RTS, CTS
 * and XON/XOFF fields, including the fields a summary must leave alone. Port names are checked as
 * they turn into device paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ComFlowControl.h"
#include "ComSettings.h"
#include "PortNames.h"

// The component's rates: value, text and the bits per second each runs at
// (the custom rate is 9600 here).
struct RateRow {
  TBaudRate value;
  const char* text;
  int bitsPerSecond;
};

// The order is the one baudRateTexts must list, with Custom first.
constexpr RateRow kRates[] = {
    {TBaudRate::brCustom, "Custom", 9600},   {TBaudRate::br110, "110", 110},
    {TBaudRate::br300, "300", 300},          {TBaudRate::br600, "600", 600},
    {TBaudRate::br1200, "1200", 1200},       {TBaudRate::br2400, "2400", 2400},
    {TBaudRate::br4800, "4800", 4800},       {TBaudRate::br9600, "9600", 9600},
    {TBaudRate::br14400, "14400", 14400},    {TBaudRate::br19200, "19200", 19200},
    {TBaudRate::br38400, "38400", 38400},    {TBaudRate::br56000, "56000", 56000},
    {TBaudRate::br57600, "57600", 57600},    {TBaudRate::br115200, "115200", 115200},
    {TBaudRate::br128000, "128000", 128000}, {TBaudRate::br256000, "256000", 256000},
};

TEST(ComSettings, EveryRateHasItsTextAndSpeed) {
  std::vector<std::string> listed;
  for (const RateRow& row : kRates) {
    EXPECT_EQ(BaudRateToStr(row.value), row.text);
    EXPECT_EQ(StrToBaudRate(row.text), row.value) << row.text;
    EXPECT_EQ(baudRateBitsPerSecond(row.value), row.bitsPerSecond) << row.text;
    listed.push_back(row.text);
  }
  EXPECT_EQ(baudRateTexts(), listed);  // the dialog lists them in this order
}

TEST(ComSettings, TextToRateIsExactUpToAsciiCaseElse9600) {
  // Only an exact text matches, with ASCII case ignored; the long s in the fourth case must not
  // count as 's', and spaces, prefixes, extra or missing digits and unknown rates such as 230400
  // all give br9600.
  struct Case {
    const char* text;
    TBaudRate rate;
  } cases[] = {{"custom", TBaudRate::brCustom}, {"CUSTOM", TBaudRate::brCustom},
               {"cUsToM", TBaudRate::brCustom}, {"cu\xC5\xBFtom", TBaudRate::br9600},  // long s
               {"230400", TBaudRate::br9600},   {"0", TBaudRate::br9600},
               {"", TBaudRate::br9600},         {" 110", TBaudRate::br9600},
               {"110 ", TBaudRate::br9600},     {"11", TBaudRate::br9600},
               {"1100", TBaudRate::br9600},     {"Custom9600", TBaudRate::br9600}};
  for (const Case& c : cases) EXPECT_EQ(StrToBaudRate(c.text), c.rate) << c.text;
}

// The other settings, both ways, with the texts in the user's and in other cases.
TEST(ComSettings, OtherSettingsConvertBothWays) {
  // Data and stop bits have digit texts only, with one and a half stop bits written as "1.5".
  const std::pair<TDataBits, const char*> dataBits[] = {
      {TDataBits::dbFive, "5"}, {TDataBits::dbSix, "6"},
      {TDataBits::dbSeven, "7"}, {TDataBits::dbEight, "8"}};
  for (const auto& [value, text] : dataBits) {
    EXPECT_EQ(DataBitsToStr(value), text);
    EXPECT_EQ(StrToDataBits(text), value) << text;
  }
  const std::pair<TStopBits, const char*> stopBits[] = {{TStopBits::sbOneStopBit, "1"},
                                                        {TStopBits::sbOne5StopBits, "1.5"},
                                                        {TStopBits::sbTwoStopBits, "2"}};
  for (const auto& [value, text] : stopBits) {
    EXPECT_EQ(StopBitsToStr(value), text);
    EXPECT_EQ(StrToStopBits(text), value) << text;
  }
  struct Named {
    const char* text;
    const char* lower;
    const char* upper;
  };
  // Parity and flow texts parse in their shown, lower and upper case.
  const std::pair<TParityBits, Named> parities[] = {
      {TParityBits::prNone, {"None", "none", "NONE"}},
      {TParityBits::prOdd, {"Odd", "odd", "ODD"}},
      {TParityBits::prEven, {"Even", "even", "EVEN"}},
      {TParityBits::prMark, {"Mark", "mark", "MARK"}},
      {TParityBits::prSpace, {"Space", "space", "SPACE"}}};
  for (const auto& [value, named] : parities) {
    EXPECT_EQ(ParityToStr(value), named.text);
    for (const char* text : {named.text, named.lower, named.upper})
      EXPECT_EQ(StrToParity(text), value) << text;
  }
  const std::pair<TFlowControl, Named> flows[] = {
      {TFlowControl::fcHardware, {"Hardware", "hardware", "HARDWARE"}},
      {TFlowControl::fcSoftware, {"Software", "software", "SOFTWARE"}},
      {TFlowControl::fcNone, {"None", "none", "NONE"}},
      {TFlowControl::fcCustom, {"Custom", "custom", "CUSTOM"}}};
  for (const auto& [value, named] : flows) {
    EXPECT_EQ(FlowControlToStr(value), named.text);
    for (const char* text : {named.text, named.lower, named.upper})
      EXPECT_EQ(StrToFlowControl(text), value) << text;
  }
}

TEST(ComFlowControl, SummaryBothWays) {
  // Each summary's RTS control, CTS flow and XON/XOFF (both ways).
  struct Row {
    TFlowControl summary;
    TRTSFlowControl controlRts;
    bool outCtsFlow;
    bool xonXoff;
  } rows[] = {{TFlowControl::fcHardware, TRTSFlowControl::rtsHandshake, true, false},
              {TFlowControl::fcSoftware, TRTSFlowControl::rtsDisable, false, true},
              {TFlowControl::fcNone, TRTSFlowControl::rtsDisable, false, false}};
  // Each row starts from fields set opposite to the expected ones, so SetFlowControl has to write
  // every field it owns, while DTR control and DSR flow hold values it must leave alone.
  for (const Row& row : rows) {
    TComFlowControl flow;
    flow.ControlDTR = TDTRFlowControl::dtrEnable;
    flow.ControlRTS = TRTSFlowControl::rtsToggle;
    flow.OutCTSFlow = !row.outCtsFlow;
    flow.XonXoffIn = flow.XonXoffOut = !row.xonXoff;
    flow.OutDSRFlow = true;
    flow.SetFlowControl(row.summary);
    EXPECT_EQ(flow.ControlRTS, row.controlRts);
    EXPECT_EQ(flow.OutCTSFlow, row.outCtsFlow);
    EXPECT_EQ(flow.XonXoffIn, row.xonXoff);
    EXPECT_EQ(flow.XonXoffOut, row.xonXoff);
    // FlowControl reads the summary back from the separate fields.
    EXPECT_EQ(flow.FlowControl(), row.summary);
    EXPECT_EQ(flow.ControlDTR, TDTRFlowControl::dtrEnable);  // untouched
    EXPECT_TRUE(flow.OutDSRFlow);
  }
  TComFlowControl designed;
  // Default fields summarize as no flow.
  EXPECT_EQ(designed.FlowControl(), TFlowControl::fcNone);

  TComFlowControl mixed;
  mixed.XonXoffIn = true;  // only one direction: no summary fits
  EXPECT_EQ(mixed.FlowControl(), TFlowControl::fcCustom);
  // Setting fcCustom changes no field: the struct still compares equal to its copy.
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
  // COM with a number of 1 or more maps to ttyS one lower in any case, so com12 gives ttyS11;
  // COM0, COMX and other bare names only get /dev/ in front; the two names with a slash stay as
  // given; an empty name gives "/dev/".
  for (const Case& c : cases) EXPECT_EQ(devicePathForPort(c.name), c.path) << c.name;
}

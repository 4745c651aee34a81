#pragma once
// The serial component's enumerated settings and their texts.

#include <string>
#include <vector>

enum class TBaudRate {
  brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400,
  br19200, br38400, br56000, br57600, br115200, br128000, br256000
};
enum class TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum class TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum class TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum class TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };

enum class TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum class TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };

// The rate the component runs at for brCustom.
constexpr int kCustomBaudRate = 9600;

// Texts in table order; the index of a text is the value's ordinal.
const std::vector<std::string>& baudRateTexts();
const std::vector<std::string>& dataBitsTexts();
const std::vector<std::string>& parityTexts();
const std::vector<std::string>& stopBitsTexts();
const std::vector<std::string>& flowControlTexts();

std::string BaudRateToStr(TBaudRate value);
std::string DataBitsToStr(TDataBits value);
std::string ParityToStr(TParityBits value);
std::string StopBitsToStr(TStopBits value);
std::string FlowControlToStr(TFlowControl value);

// Text to setting: ASCII upper-cased, exact, first match wins.
// An unknown rate text gives br9600; the others give their first value.
TBaudRate StrToBaudRate(const std::string& text);
TDataBits StrToDataBits(const std::string& text);
TParityBits StrToParity(const std::string& text);
TStopBits StrToStopBits(const std::string& text);
TFlowControl StrToFlowControl(const std::string& text);

// Bits per second that a rate value runs at.
int baudRateBitsPerSecond(TBaudRate value);

#include "ComSettings.h"

#include <algorithm>
#include <cctype>

namespace {

std::string asciiUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c < 0x80 ? std::toupper(c) : c);
  });
  return text;
}

// Index of the first text equal to `text` (both upper-cased), or -1.
int indexOfText(const std::vector<std::string>& texts, const std::string& text) {
  const std::string wanted = asciiUpper(text);
  for (size_t i = 0; i < texts.size(); ++i)
    if (asciiUpper(texts[i]) == wanted) return static_cast<int>(i);
  return -1;
}

template <typename E>
E fromText(const std::vector<std::string>& texts, const std::string& text, E fallback) {
  const int index = indexOfText(texts, text);
  return index < 0 ? fallback : static_cast<E>(index);
}

template <typename E>
std::string toText(const std::vector<std::string>& texts, E value) {
  return texts.at(static_cast<size_t>(value));
}

}  // namespace

const std::vector<std::string>& baudRateTexts() {
  static const std::vector<std::string> texts{
      "Custom", "110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",
      "14400",  "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
  return texts;
}
const std::vector<std::string>& dataBitsTexts() {
  static const std::vector<std::string> texts{"5", "6", "7", "8"};
  return texts;
}
const std::vector<std::string>& parityTexts() {
  static const std::vector<std::string> texts{"None", "Odd", "Even", "Mark", "Space"};
  return texts;
}
const std::vector<std::string>& stopBitsTexts() {
  static const std::vector<std::string> texts{"1", "1.5", "2"};
  return texts;
}
const std::vector<std::string>& flowControlTexts() {
  static const std::vector<std::string> texts{"Hardware", "Software", "None", "Custom"};
  return texts;
}

std::string BaudRateToStr(TBaudRate value) { return toText(baudRateTexts(), value); }
std::string DataBitsToStr(TDataBits value) { return toText(dataBitsTexts(), value); }
std::string ParityToStr(TParityBits value) { return toText(parityTexts(), value); }
std::string StopBitsToStr(TStopBits value) { return toText(stopBitsTexts(), value); }
std::string FlowControlToStr(TFlowControl value) { return toText(flowControlTexts(), value); }

TBaudRate StrToBaudRate(const std::string& text) {
  return fromText(baudRateTexts(), text, TBaudRate::br9600);
}
TDataBits StrToDataBits(const std::string& text) {
  return fromText(dataBitsTexts(), text, TDataBits::dbFive);
}
TParityBits StrToParity(const std::string& text) {
  return fromText(parityTexts(), text, TParityBits::prNone);
}
TStopBits StrToStopBits(const std::string& text) {
  return fromText(stopBitsTexts(), text, TStopBits::sbOneStopBit);
}
TFlowControl StrToFlowControl(const std::string& text) {
  return fromText(flowControlTexts(), text, TFlowControl::fcHardware);
}

int baudRateBitsPerSecond(TBaudRate value) {
  if (value == TBaudRate::brCustom) return kCustomBaudRate;
  return std::stoi(BaudRateToStr(value));
}

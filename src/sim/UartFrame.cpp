#include "UartFrame.h"

namespace {

char parityLetter(UartParity parity) {
  switch (parity) {
    case UartParity::Odd: return 'O';
    case UartParity::Even: return 'E';
    case UartParity::Mark: return 'M';
    case UartParity::Space: return 'S';
    case UartParity::None: break;
  }
  return 'N';
}

}  // namespace

std::string describeFrame(const UartFrame& frame) {
  std::string text = std::to_string(frame.rate);
  if (frame.dataBits == 8 && frame.parity == UartParity::None && frame.stopBits == 1) return text;
  text += ' ';
  text += std::to_string(frame.dataBits);
  text += parityLetter(frame.parity);
  text += std::to_string(frame.stopBits);
  return text;
}

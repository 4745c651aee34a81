#pragma once
// Flow-control settings of the serial component, and the summary shown as
// "Hardware" / "Software" / "None" / "Custom".

#include "ComSettings.h"

struct TComFlowControl {
  TDTRFlowControl ControlDTR = TDTRFlowControl::dtrDisable;
  TRTSFlowControl ControlRTS = TRTSFlowControl::rtsDisable;
  bool OutCTSFlow = false;
  bool OutDSRFlow = false;
  bool DSRSensitivity = false;
  bool XonXoffIn = false;
  bool XonXoffOut = false;
  char XonChar = 0x11;
  char XoffChar = 0x13;

  // The summary these settings amount to; any other combination is fcCustom.
  TFlowControl FlowControl() const;
  // Sets RTS control, CTS flow and XON/XOFF for a summary; fcCustom changes nothing.
  void SetFlowControl(TFlowControl value);

  bool operator==(const TComFlowControl&) const = default;
};

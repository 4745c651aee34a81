#include "ComFlowControl.h"

namespace {

struct FlowRow {
  TFlowControl summary;
  TRTSFlowControl controlRts;
  bool outCtsFlow;
  bool xonXoff;
};

constexpr FlowRow kFlowRows[] = {
    {TFlowControl::fcHardware, TRTSFlowControl::rtsHandshake, true, false},
    {TFlowControl::fcSoftware, TRTSFlowControl::rtsDisable, false, true},
    {TFlowControl::fcNone, TRTSFlowControl::rtsDisable, false, false},
};

}  // namespace

TFlowControl TComFlowControl::FlowControl() const {
  for (const FlowRow& row : kFlowRows) {
    if (ControlRTS == row.controlRts && OutCTSFlow == row.outCtsFlow &&
        XonXoffIn == row.xonXoff && XonXoffOut == row.xonXoff)
      return row.summary;
  }
  return TFlowControl::fcCustom;
}

void TComFlowControl::SetFlowControl(TFlowControl value) {
  for (const FlowRow& row : kFlowRows) {
    if (row.summary != value) continue;
    ControlRTS = row.controlRts;
    OutCTSFlow = row.outCtsFlow;
    XonXoffIn = row.xonXoff;
    XonXoffOut = row.xonXoff;
  }
}

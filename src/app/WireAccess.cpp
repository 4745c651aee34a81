#include "WireAccess.h"

bool WireAccess::tryAcquire() {
  if (busy_) return false;
  busy_ = true;
  ++holds_;
  return true;
}

void WireAccess::release() { busy_ = false; }

#include "WireAccess.h"

bool WireAccess::tryAcquire() {
  if (busy_) return false;
  busy_ = true;
  return true;
}

void WireAccess::release() { busy_ = false; }

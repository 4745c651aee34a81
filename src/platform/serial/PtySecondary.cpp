/*
 * Decides from the major number alone; every minor passes, and both range ends count.
 */
#include "PtySecondary.h"

#include <sys/sysmacros.h>

bool isPtySecondary(dev_t device) {
  const unsigned int deviceMajor = major(device);
  return deviceMajor >= 136 && deviceMajor <= 143;
}

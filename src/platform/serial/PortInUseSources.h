#pragma once
// Where the system tells that a terminal is in use. The defaults are the
// system's own; tests point them at temporary files.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "PtySecondary.h"

struct PortInUseSources {
  // UUCP lock folders, checked in order; our own lock goes into the first writable one.
  std::vector<std::string> lockFolders{"/var/lock", "/run/lock"};
  // The names of the system consoles: all words of the first file, the first
  // word of each line of the second.
  std::string activeConsoles = "/sys/class/tty/console/active";
  std::string procConsoles = "/proc/consoles";
  // Whether an exclusive flag on this device can be left over by a program
  // that is gone; elsewhere a set flag means its holder is still there.
  std::function<bool(dev_t)> exclusiveFlagMayBeStale = isPtySecondary;
};

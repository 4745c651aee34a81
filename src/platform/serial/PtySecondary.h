#pragma once

#include <sys/types.h>

// True for the secondary side of a Unix98 pseudo-terminal (/dev/pts/N,
// majors 136 to 143). Only there can a terminal's exclusive flag outlive the
// program that set it: the primary side keeps the terminal alive, while a
// real tty's state goes with its last close.
bool isPtySecondary(dev_t device);

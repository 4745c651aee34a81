#pragma once

#include <string>

// True when the terminal at `path` is the controlling terminal of a session
// (a login, a shell, a getty), ours included. It is found through the
// processes that have it as their terminal, without opening the device:
// opening a serial port raises its lines.
bool isSessionTerminal(const std::string& path);

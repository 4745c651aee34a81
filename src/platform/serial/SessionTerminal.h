#pragma once

// True when the open terminal is the controlling terminal of a session (a
// login, a shell, a getty). TIOCGSID answers only for our own one, so the
// others are found through the processes that have it as their terminal.
bool isSessionTerminal(int fd);

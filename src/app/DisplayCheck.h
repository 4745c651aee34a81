#pragma once
// Without a display Qt ends the process with abort() and a screenful of
// advice. While the application object is made, Qt's messages are held back;
// a fatal one becomes one line on standard error and exit status 1.

#include <string>

class DisplayCheck {
public:
  static void holdMessages(const std::string& programName);
  // The display opened: held messages go out as usual, and later ones too.
  static void releaseMessages();

  // The line shown when no display could be opened.
  static std::string failureLine(const std::string& programName, const std::string& reason);
};

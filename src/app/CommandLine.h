#pragma once
// The program's command line: --help, --version, or one of the shell modes
// (--search, --watch) with an optional --port, and thermometer readings (--search --read,
// --watch --read-every SECONDS).

#include <string>
#include <vector>

struct CommandLine {
  enum class Action { Run, Help, Version, Search, Watch, Misuse };

  Action action = Action::Run;
  std::string port;    // --port's value for Search and Watch; empty: the settings file's
  std::string misuse;  // the one-line usage message when Misuse
  bool read = false;          // --search --read
  int readEverySeconds = 0;   // --watch --read-every: 1-3600, 0 for none

  static constexpr int kLongestReadInterval = 3600;

  // args without the program's own name; name is used in the texts.
  static CommandLine parse(const std::vector<std::string>& args, const std::string& name);

  static std::string usageText(const std::string& name);
  static std::string helpText(const std::string& name);
  static std::string versionText();
};

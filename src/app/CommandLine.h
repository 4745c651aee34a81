#pragma once
// The program's command line: --help and --version, nothing else.

#include <string>
#include <vector>

struct CommandLine {
  enum class Action { Run, Help, Version, Misuse };

  Action action = Action::Run;
  std::string misuse;  // the one-line usage message when Misuse

  // args without the program's own name; name is used in the texts.
  static CommandLine parse(const std::vector<std::string>& args, const std::string& name);

  static std::string helpText(const std::string& name);
  static std::string versionText();
};

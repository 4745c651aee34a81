#pragma once
// Names of the hidden files a save writes beside its target before renaming
// them over it: ".<name>.XXXXXX", six letters or digits.

#include <string>

class TTemporaryFileName {
public:
  // A fresh random name beside `target`, as a full path.
  static std::string Beside(const std::string& target);
  // Whether `entry` (a bare name) follows the pattern for `targetName`.
  static bool IsFor(const std::string& entry, const std::string& targetName);
};

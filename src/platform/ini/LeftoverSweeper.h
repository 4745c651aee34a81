#pragma once
// Removes the temporary files that saves interrupted by a crash left beside
// a settings file. Only regular files of our own naming pattern that have
// not changed for over a minute go: a younger one may be another process's
// save in progress.

#include <string>

class TIniFileSystem;

class TLeftoverSweeper {
public:
  explicit TLeftoverSweeper(TIniFileSystem& fileSystem);

  void RemoveStale(const std::string& target);

private:
  TIniFileSystem& fileSystem_;
};

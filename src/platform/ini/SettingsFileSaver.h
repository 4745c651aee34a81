#pragma once
// Saves a settings file the safest way the file's set-up allows: replaced
// by rename where the new file can take the old one's place unchanged, else
// rewritten in place, else refused.

#include <optional>
#include <string>
#include <sys/stat.h>

class TIniFileSystem;

class TSettingsFileSaver {
public:
  explicit TSettingsFileSaver(TIniFileSystem& fileSystem);

  // Saves `content` at `path`, following symlinks to the file they name (a
  // dangling link creates its target). False when the file cannot be
  // written or is not a regular file; the old content is then untouched.
  bool Save(const std::string& path, const std::string& content);

private:
  std::optional<std::string> FollowLinks(const std::string& path);
  bool MayReplace(const std::string& target, const struct stat& old);

  TIniFileSystem& fileSystem_;
};

#pragma once
// Replaces a file's contents in one step, so that a failed save (full disk,
// read-only folder) never leaves a half-written settings file behind.

#include <optional>
#include <string>

class TIniFileSystem;

class TAtomicFileWriter {
public:
  explicit TAtomicFileWriter(TIniFileSystem& fileSystem);

  // Writes `content` to a temporary file in the target's folder, syncs it,
  // gives it the old file's permission bits (a new file gets 0666 less the
  // umask) and renames it over the target. A symlink is followed: its final
  // target is replaced and the link stays. Returns false on any failure; the
  // old file is then untouched and the temporary file removed.
  bool Replace(const std::string& path, const std::string& content);

private:
  std::optional<std::string> FollowLinks(const std::string& path);
  int CreateTemporary(const std::string& target, std::string& temporaryPath);
  bool WriteAll(int fd, const std::string& content);
  bool FillTemporary(int fd, const std::string& content, const std::optional<mode_t>& mode);
  void SyncFolder(const std::string& folder);

  TIniFileSystem& fileSystem_;
};

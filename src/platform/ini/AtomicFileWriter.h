#pragma once
// Replaces a file's contents in one step, so that a failed save (full disk,
// broken sync) never leaves a half-written settings file behind.

#include <string>
#include <sys/stat.h>

class TIniFileSystem;

class TAtomicFileWriter {
public:
  enum class TResult {
    Replaced,
    Failed,           // the old file is untouched
    OwnerNotCarried,  // a new file could not take the old one's owner and group
  };

  explicit TAtomicFileWriter(TIniFileSystem& fileSystem);

  // Writes `content` to a temporary file beside `target`, gives it the owner,
  // group and permission bits of `old` (the target's stat), syncs it and
  // renames it over the target. Without `old` the target is new: it gets
  // 0666 less the umask and, when root saves, the owner and group of its
  // folder. On any failure the temporary file is removed.
  TResult Replace(const std::string& target, const std::string& content,
                  const struct stat* old);

private:
  int CreateTemporary(const std::string& target, std::string& temporaryPath);
  TResult Fill(int fd, const std::string& target, const std::string& content,
               const struct stat* old);
  bool TakeOwner(int fd, const struct stat& owner);
  bool TakeFolderOwner(int fd, const std::string& target);
  void SyncFolder(const std::string& folder);

  TIniFileSystem& fileSystem_;
};

#include "AtomicFileWriter.h"

#include "FilePath.h"
#include "IniFileSystem.h"
#include "TemporaryFileName.h"

#include <cerrno>
#include <fcntl.h>

namespace {

constexpr int kMaxNameAttempts = 100;
constexpr mode_t kPermissionBits = 07777;

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(TIniFileSystem& fileSystem) : fileSystem_(fileSystem) {}

TAtomicFileWriter::TResult TAtomicFileWriter::Replace(const std::string& target,
                                                      const std::string& content,
                                                      const struct stat* old) {
  std::string temporaryPath;
  const int fd = CreateTemporary(target, temporaryPath);
  if (fd < 0) return TResult::Failed;
  TResult result = Fill(fd, target, content, old);
  if (fileSystem_.Close(fd) != 0 && result == TResult::Replaced) result = TResult::Failed;
  if (result == TResult::Replaced && fileSystem_.Rename(temporaryPath, target) != 0)
    result = TResult::Failed;
  if (result != TResult::Replaced) {
    fileSystem_.Unlink(temporaryPath);
    return result;
  }
  SyncFolder(FolderOf(target));
  return TResult::Replaced;
}

// Opens a new, uniquely named file beside `target`, as mkstemp does, but with
// mode 0666 so that the umask decides a new file's permissions.
int TAtomicFileWriter::CreateTemporary(const std::string& target, std::string& temporaryPath) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    temporaryPath = TTemporaryFileName::Beside(target);
    const int fd = fileSystem_.Open(temporaryPath,
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The owner first, so that no content is written for a file that cannot
// stand in for the old one; the mode last, as a change of owner or a write
// may clear the set-id bits.
TAtomicFileWriter::TResult TAtomicFileWriter::Fill(int fd, const std::string& target,
                                                   const std::string& content,
                                                   const struct stat* old) {
  if (old && !TakeOwner(fd, *old)) return TResult::OwnerNotCarried;
  if (!old && !TakeFolderOwner(fd, target)) return TResult::Failed;
  if (!fileSystem_.WriteAll(fd, content)) return TResult::Failed;
  if (old && fileSystem_.ChangeMode(fd, old->st_mode & kPermissionBits) != 0)
    return TResult::Failed;
  return fileSystem_.Sync(fd) == 0 ? TResult::Replaced : TResult::Failed;
}

// Only root may give a file away; others succeed only when nothing changes
// or they change the group to one of their own.
bool TAtomicFileWriter::TakeOwner(int fd, const struct stat& owner) {
  struct stat current {};
  if (fileSystem_.FileStat(fd, current) != 0) return false;
  if (current.st_uid == owner.st_uid && current.st_gid == owner.st_gid) return true;
  return fileSystem_.ChangeOwner(fd, owner.st_uid, owner.st_gid) == 0;
}

// A file that root (sudo) creates would otherwise belong to root, and the
// user could not save it again.
bool TAtomicFileWriter::TakeFolderOwner(int fd, const std::string& target) {
  if (fileSystem_.EffectiveUserId() != 0) return true;
  struct stat folder {};
  return fileSystem_.Stat(FolderOf(target), folder) == 0 && TakeOwner(fd, folder);
}

// Makes the rename itself durable; the new contents are already in place, so
// a failure here is not reported.
void TAtomicFileWriter::SyncFolder(const std::string& folder) {
  const int fd = fileSystem_.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  fileSystem_.Sync(fd);
  fileSystem_.Close(fd);
}

#include "InPlaceFileWriter.h"

#include "IniFileSystem.h"

#include <cerrno>
#include <fcntl.h>

TInPlaceFileWriter::TInPlaceFileWriter(TIniFileSystem& fileSystem) : fileSystem_(fileSystem) {}

bool TInPlaceFileWriter::Rewrite(const std::string& target, const std::string& content,
                                 const struct stat& expected) {
  const int fd =
      fileSystem_.Open(target, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const auto length = static_cast<off_t>(content.size());
  const bool written = IsExpectedFile(fd, expected) && ReserveSpace(fd, length) &&
                       fileSystem_.WriteAll(fd, content) &&
                       fileSystem_.Truncate(fd, length) == 0 && fileSystem_.Sync(fd) == 0;
  const bool closed = fileSystem_.Close(fd) == 0;
  return written && closed;
}

bool TInPlaceFileWriter::IsExpectedFile(int fd, const struct stat& expected) {
  struct stat info {};
  return fileSystem_.FileStat(fd, info) == 0 && S_ISREG(info.st_mode) &&
         info.st_dev == expected.st_dev && info.st_ino == expected.st_ino;
}

// A full disk then fails here, before a byte of the old content is gone.
// File systems without fallocate are written all the same.
bool TInPlaceFileWriter::ReserveSpace(int fd, off_t length) {
  if (length == 0 || fileSystem_.Reserve(fd, length) == 0) return true;
  return errno == EOPNOTSUPP || errno == ENOSYS;
}

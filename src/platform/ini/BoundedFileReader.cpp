#include "BoundedFileReader.h"

#include "IniFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

TBoundedFileReader::TBoundedFileReader(TIniFileSystem& fileSystem, off_t maxFileSize)
    : fileSystem_(fileSystem), maxFileSize_(maxFileSize) {}

bool TBoundedFileReader::IsReadableSize(const struct stat& info) const {
  return S_ISREG(info.st_mode) && info.st_size <= maxFileSize_;
}

// Checked before the open, so that a device is never opened at all, and
// again on the open descriptor, in case the path changed in between.
std::optional<std::string> TBoundedFileReader::Read(const std::string& path) {
  struct stat info {};
  if (fileSystem_.Stat(path, info) != 0)
    return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  if (!IsReadableSize(info)) return std::nullopt;
  const int fd = fileSystem_.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  std::optional<std::string> text = ReadOpened(fd);
  fileSystem_.Close(fd);
  return text;
}

// Stops one byte past the bound, so a file that grows (or claims a size it
// does not have) is refused instead of read on.
std::optional<std::string> TBoundedFileReader::ReadOpened(int fd) {
  struct stat info {};
  if (fileSystem_.FileStat(fd, info) != 0 || !IsReadableSize(info)) return std::nullopt;
  const size_t limit = static_cast<size_t>(maxFileSize_) + 1;
  std::string text;
  char buffer[8192];
  while (text.size() < limit) {
    const ssize_t count =
        fileSystem_.Read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) return text;
    text.append(buffer, static_cast<size_t>(count));
  }
  return std::nullopt;
}

#pragma once
// Reads a settings file whole, but only a regular file and only up to a
// bound: a FIFO, a device or a folder in its place is never opened in a way
// that could wait or run on without end.

#include <optional>
#include <string>
#include <sys/types.h>

class TIniFileSystem;

class TBoundedFileReader {
public:
  // Far above any settings file, far below what could exhaust memory.
  static constexpr off_t kMaxFileSize = 4 * 1024 * 1024;

  explicit TBoundedFileReader(TIniFileSystem& fileSystem, off_t maxFileSize = kMaxFileSize);

  // The file's bytes; empty text when nothing is there; nullopt when the
  // path is not a regular file, cannot be read or holds more than
  // the bound (kMaxFileSize unless given).
  std::optional<std::string> Read(const std::string& path);

private:
  std::optional<std::string> ReadOpened(int fd);

  bool IsReadableSize(const struct stat& info) const;

  TIniFileSystem& fileSystem_;
  off_t maxFileSize_;
};

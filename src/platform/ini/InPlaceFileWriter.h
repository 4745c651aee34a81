#pragma once
// Rewrites a file through the file itself, as the profile functions always
// did: for a file whose folder the user may not write, a file of another
// owner that the user may write, or a file with more than one name. Owner,
// group, mode and every link stay as they are.

#include <string>
#include <sys/stat.h>

class TIniFileSystem;

class TInPlaceFileWriter {
public:
  explicit TInPlaceFileWriter(TIniFileSystem& fileSystem);

  // Claims the space the new content needs, writes it over the old from the
  // start, truncates to its length and syncs. `expected` is the target's
  // stat: a different file found at the path is left alone. A failure before
  // the first byte (no space, no access) leaves the old content untouched.
  bool Rewrite(const std::string& target, const std::string& content,
               const struct stat& expected);

private:
  bool IsExpectedFile(int fd, const struct stat& expected);
  bool ReserveSpace(int fd, off_t length);

  TIniFileSystem& fileSystem_;
};

#pragma once
// The POSIX calls the INI file makes, one virtual method each, so that tests
// can make any single call fail (a full disk, a read-only folder) as root.
// Each returns what the POSIX call returns and leaves errno set on failure.

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

class TIniFileSystem {
public:
  virtual ~TIniFileSystem() = default;

  virtual int Open(const std::string& path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, char* buffer, size_t size);
  virtual ssize_t Write(int fd, const char* data, size_t size);
  virtual int Sync(int fd);
  virtual int ChangeMode(int fd, mode_t mode);
  virtual int ChangeOwner(int fd, uid_t owner, gid_t group);
  // fallocate that keeps the file's size: claims the blocks a rewrite needs.
  virtual int Reserve(int fd, off_t length);
  virtual int Truncate(int fd, off_t length);
  virtual int Close(int fd);
  virtual int FileStat(int fd, struct stat& info);
  virtual int Stat(const std::string& path, struct stat& info);
  virtual int LinkStat(const std::string& path, struct stat& info);
  virtual ssize_t ReadLink(const std::string& path, char* buffer, size_t size);
  // Checked with the effective user and group, as the open itself will be.
  virtual int Access(const std::string& path, int mode);
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  virtual int MakeFolder(const std::string& path, mode_t mode);
  // The names in a folder, without "." and ".."; empty when it cannot be read.
  virtual std::vector<std::string> FolderEntries(const std::string& folder);
  virtual uid_t EffectiveUserId();

  // Write until all of `data` is written; false on the first failing Write.
  bool WriteAll(int fd, const std::string& data);
};

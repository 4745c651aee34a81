#include "IniFileSystem.h"

#include <fcntl.h>
#include <unistd.h>

int TIniFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags, mode);
}

ssize_t TIniFileSystem::Read(int fd, char* buffer, size_t size) { return ::read(fd, buffer, size); }

ssize_t TIniFileSystem::Write(int fd, const char* data, size_t size) {
  return ::write(fd, data, size);
}

int TIniFileSystem::Sync(int fd) { return ::fsync(fd); }

int TIniFileSystem::ChangeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int TIniFileSystem::Close(int fd) { return ::close(fd); }

int TIniFileSystem::Stat(const std::string& path, struct stat& info) {
  return ::stat(path.c_str(), &info);
}

int TIniFileSystem::LinkStat(const std::string& path, struct stat& info) {
  return ::lstat(path.c_str(), &info);
}

ssize_t TIniFileSystem::ReadLink(const std::string& path, char* buffer, size_t size) {
  return ::readlink(path.c_str(), buffer, size);
}

int TIniFileSystem::Access(const std::string& path, int mode) {
  return ::access(path.c_str(), mode);
}

int TIniFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int TIniFileSystem::Unlink(const std::string& path) { return ::unlink(path.c_str()); }

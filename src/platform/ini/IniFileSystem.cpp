#include "IniFileSystem.h"

#include <cerrno>
#include <dirent.h>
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

int TIniFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}

int TIniFileSystem::Reserve(int fd, off_t length) {
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
}

int TIniFileSystem::Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int TIniFileSystem::Close(int fd) { return ::close(fd); }

int TIniFileSystem::FileStat(int fd, struct stat& info) { return ::fstat(fd, &info); }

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
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS);
}

int TIniFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int TIniFileSystem::Unlink(const std::string& path) { return ::unlink(path.c_str()); }

int TIniFileSystem::MakeFolder(const std::string& path, mode_t mode) {
  return ::mkdir(path.c_str(), mode);
}

std::vector<std::string> TIniFileSystem::FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

uid_t TIniFileSystem::EffectiveUserId() { return ::geteuid(); }

bool TIniFileSystem::WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t written = Write(fd, data.data() + done, data.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

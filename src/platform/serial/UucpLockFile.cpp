#include "UucpLockFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

// The pid a lock file names: its leading number, blanks before it allowed and
// anything after it ignored, as the terminal programs write it ("%10ld minicom
// user\n"). 0 when it starts with anything else.
long lockHolder(const std::string& content) {
  size_t i = content.find_first_not_of(" \t");
  if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(content[i]))) return 0;
  long pid = 0;
  for (; i < content.size() && std::isdigit(static_cast<unsigned char>(content[i])); ++i) {
    pid = pid * 10 + (content[i] - '0');
    if (pid > INT_MAX) return 0;
  }
  return pid;
}

struct LockRead {
  bool readable = false;
  long pid = 0;  // 0: garbage
  bool fresh = false;  // modified less than ten seconds ago
  std::string content;
};

// Other programs create their lock first and write their pid into it after;
// until then it is empty, so only an old unreadable lock is taken as stale.
constexpr long long kDraftingNanoseconds = 10'000'000'000LL;

bool isFresh(const timespec& modified) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long age = (static_cast<long long>(now.tv_sec) - modified.tv_sec) * 1'000'000'000LL +
                        (now.tv_nsec - modified.tv_nsec);
  return age < kDraftingNanoseconds;
}

LockRead readLock(int fd) {
  char buffer[128];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  if (n < 0) return {};
  struct stat status {};
  const bool fresh = fstat(fd, &status) != 0 || isFresh(status.st_mtim);
  std::string content(buffer, static_cast<size_t>(n));
  return {true, lockHolder(content), fresh, content};
}

int openLock(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); }

// EPERM: the holder runs as another user.
bool isAlive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

bool isHeld(const LockRead& lock) {
  if (!lock.readable) return true;  // cannot tell: leave it to its owner
  if (lock.pid > 0) return isAlive(lock.pid);
  return lock.fresh;  // its owner may be writing it
}

bool sameFile(int fd, const std::string& path) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Several programs may find the same lock stale at once, and one of them may
// have put its own in its place by the time another removes it. So a stale
// lock is removed only under its flock and while it is still the file at its
// name: a lock put there after it cannot be removed by mistake. Whoever finds
// the flock taken counts the lock as held.
enum class Removal { Removed, Held, Replaced };

Removal removeStale(int fd, const std::string& path, const LockRead& stale) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return Removal::Held;
  if (!sameFile(fd, path)) return Removal::Replaced;
  const LockRead now = readLock(fd);
  if (now.content != stale.content) return Removal::Replaced;
  ::unlink(path.c_str());
  return Removal::Removed;
}

// True while someone holds the lock; a stale one is removed.
bool heldByAnother(const std::string& path) {
  for (int look = 0; look < 3; ++look) {
    const int fd = openLock(path);
    if (fd < 0) return errno != ENOENT;
    const LockRead lock = readLock(fd);
    const Removal removal = isHeld(lock) ? Removal::Held : removeStale(fd, path, lock);
    ::close(fd);
    if (removal != Removal::Replaced) return removal == Removal::Held;
  }
  return true;  // replaced again and again: someone is busy with it
}

std::string ownLockContent() {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
  return text;
}

}  // namespace

UucpLockFile::UucpLockFile(std::vector<std::string> folders) : folders_(std::move(folders)) {}

UucpLockFile::~UucpLockFile() { release(); }

std::string UucpLockFile::fileNameFor(const std::string& deviceName) {
  std::string name = deviceName;
  std::replace(name.begin(), name.end(), '/', '_');
  return "LCK.." + name;
}

int UucpLockFile::acquire(const std::string& deviceName) {
  release();
  const std::string name = fileNameFor(deviceName);
  const std::vector<std::string> folders = existingFolders();
  for (const std::string& folder : folders)
    if (heldByAnother(folder + "/" + name)) return EBUSY;
  for (const std::string& folder : folders) {
    const int error = createIn(folder, name);
    if (error == 0 || error == EBUSY) return error;
    // this folder is not writable: try the next; without any the port goes unlocked
  }
  return 0;
}

// The lock is written in full beside its place, then linked there at once,
// so no one ever reads a half-written lock.
int UucpLockFile::createIn(const std::string& folder, const std::string& name) {
  const std::string lockPath = folder + "/" + name;
  const std::string draftPath = folder + "/LTMP." + std::to_string(getpid());
  // The folder is writable by all and the name easy to guess: whatever sits
  // there (a link placed by someone else) goes, and only a new file is written.
  ::unlink(draftPath.c_str());
  const int fd = ::open(draftPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  const std::string content = ownLockContent();
  const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  const int writeError = errno;
  ::close(fd);
  int error = written ? EBUSY : writeError;
  // A second try after a stale lock appeared between the check and the link.
  for (int attempt = 0; written && attempt < 2; ++attempt) {
    if (::link(draftPath.c_str(), lockPath.c_str()) == 0) {
      heldPath_ = lockPath;
      error = 0;
      break;
    }
    if (errno != EEXIST) {
      error = errno;
      break;
    }
    if (heldByAnother(lockPath)) break;
  }
  ::unlink(draftPath.c_str());
  return error;
}

void UucpLockFile::release() {
  if (heldPath_.empty()) return;
  const int fd = openLock(heldPath_);
  if (fd >= 0) {
    // Another program may have taken over a lock it found stale: that one stays.
    if (readLock(fd).pid == getpid()) ::unlink(heldPath_.c_str());
    ::close(fd);
  }
  heldPath_.clear();
}

// Each folder once, even when one is a link to the other (/var/lock -> /run/lock).
std::vector<std::string> UucpLockFile::existingFolders() const {
  std::vector<std::string> found;
  for (const std::string& folder : folders_) {
    std::error_code error;
    const std::string real = std::filesystem::canonical(folder, error).string();
    if (error || !std::filesystem::is_directory(real, error)) continue;
    if (std::find(found.begin(), found.end(), real) == found.end()) found.push_back(real);
  }
  return found;
}

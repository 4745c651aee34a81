#include "UucpLockFile.h"

#include <fcntl.h>
#include <signal.h>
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

// The pid a lock file names; 0 for anything but digits between blanks.
long lockHolder(const std::string& content) {
  size_t i = content.find_first_not_of(' ');
  if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(content[i]))) return 0;
  long pid = 0;
  for (; i < content.size() && std::isdigit(static_cast<unsigned char>(content[i])); ++i) {
    pid = pid * 10 + (content[i] - '0');
    if (pid > INT_MAX) return 0;
  }
  if (content.find_first_not_of(" \n", i) != std::string::npos) return 0;
  return pid;
}

struct LockRead {
  bool exists = false;
  bool readable = false;
  long pid = 0;  // 0: garbage
  bool fresh = false;  // modified less than ten seconds ago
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

LockRead readLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {.exists = errno != ENOENT};
  char buffer[64];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  struct stat status {};
  const bool fresh = fstat(fd, &status) != 0 || isFresh(status.st_mtim);
  ::close(fd);
  if (n < 0) return {.exists = true};
  return {true, true, lockHolder(std::string(buffer, static_cast<size_t>(n))), fresh};
}

bool isAlive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// True while someone holds the lock; a stale one is removed.
bool heldByAnother(const std::string& path) {
  const LockRead lock = readLock(path);
  if (!lock.exists) return false;
  if (!lock.readable) return true;  // cannot tell: leave it to its owner
  if (lock.pid > 0 && isAlive(lock.pid)) return true;
  if (lock.pid == 0 && lock.fresh) return true;  // its owner may be writing it
  ::unlink(path.c_str());  // a dead holder or old garbage
  return false;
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
  if (readLock(heldPath_).pid == getpid()) ::unlink(heldPath_.c_str());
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

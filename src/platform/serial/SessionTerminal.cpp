#include "SessionTerminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The controlling terminal of a process (field tty_nr of its stat), 0 for none.
unsigned long controllingTerminalOf(const char* pid) {
  const std::string path = std::string("/proc/") + pid + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[1024];
  const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buffer[n] = '\0';
  const char* afterName = std::strrchr(buffer, ')');  // the name may hold blanks and brackets
  int session = 0;
  unsigned long terminal = 0;
  if (!afterName || std::sscanf(afterName + 1, " %*c %*d %*d %d %lu", &session, &terminal) != 2)
    return 0;
  return session > 0 ? terminal : 0;
}

bool someProcessHasTerminal(dev_t device) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (const dirent* entry = readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    // tty_nr and dev_t share their encoding for the 32-bit device numbers a tty has.
    if (controllingTerminalOf(entry->d_name) == static_cast<unsigned long>(device)) {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace

bool isSessionTerminal(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  return someProcessHasTerminal(status.st_rdev);
}

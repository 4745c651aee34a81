/*
 * Reads at most limit + 1 bytes of a file through a descriptor that Descriptor closes on every
 * return. Getting that one extra byte shows the file is over the limit without reading the rest of
 * it.
 */
#include "BoundedFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

BoundedFileRead ReadFileUpTo(const std::string& path, size_t limit) {
  BoundedFileRead result;
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return {{}, false, std::strerror(errno)};
  struct stat status {};
  // A failed fstat is not an error here; only a directory is refused before reading.
  if (::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode)) return {{}, false, std::strerror(EISDIR)};
  // One byte past the limit is enough to tell whether the file is larger.
  result.bytes.resize(limit + 1);
  size_t got = 0;
  while (got < result.bytes.size()) {
    const ssize_t n = ::read(file.get(), result.bytes.data() + got, result.bytes.size() - got);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {{}, false, std::strerror(errno)};
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  result.bytes.resize(got);
  // For example, with limit 4, a 10-byte file yields 5 bytes and overLimit true.
  result.overLimit = got > limit;
  return result;
}

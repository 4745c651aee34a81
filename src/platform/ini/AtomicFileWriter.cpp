#include "AtomicFileWriter.h"

#include "IniFileSystem.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit before ELOOP
constexpr int kMaxNameAttempts = 100;
constexpr mode_t kPermissionBits = 07777;

std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::string randomSuffix() {
  static constexpr char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kChars[pick(generator)];
  return suffix;
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(TIniFileSystem& fileSystem) : fileSystem_(fileSystem) {}

bool TAtomicFileWriter::Replace(const std::string& path, const std::string& content) {
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) return false;

  std::optional<mode_t> oldMode;
  struct stat info {};
  if (fileSystem_.Stat(*target, info) == 0) {
    if (!S_ISREG(info.st_mode) || fileSystem_.Access(*target, W_OK) != 0) return false;
    oldMode = info.st_mode & kPermissionBits;
  } else if (errno != ENOENT) {
    return false;
  }

  std::string temporaryPath;
  const int fd = CreateTemporary(*target, temporaryPath);
  if (fd < 0) return false;
  const bool filled = FillTemporary(fd, content, oldMode);
  const bool closed = fileSystem_.Close(fd) == 0;
  if (!filled || !closed || fileSystem_.Rename(temporaryPath, *target) != 0) {
    fileSystem_.Unlink(temporaryPath);
    return false;
  }
  SyncFolder(folderOf(*target));
  return true;
}

// The path whose file is to be replaced: `path` itself, or the end of its
// chain of symlinks (which need not exist yet).
std::optional<std::string> TAtomicFileWriter::FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (fileSystem_.LinkStat(current, info) != 0) {
      if (errno == ENOENT) return current;
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return current;
    std::string linkText(PATH_MAX, '\0');
    const ssize_t length = fileSystem_.ReadLink(current, linkText.data(), linkText.size());
    if (length < 0 || static_cast<size_t>(length) >= linkText.size()) return std::nullopt;
    linkText.resize(static_cast<size_t>(length));
    const std::filesystem::path linked(linkText);
    current = linked.is_absolute()
                  ? linkText
                  : (std::filesystem::path(folderOf(current)) / linked).string();
  }
  return std::nullopt;
}

// Opens a new, uniquely named file beside `target`, as mkstemp does, but with
// mode 0666 so that the umask decides a new file's permissions.
int TAtomicFileWriter::CreateTemporary(const std::string& target, std::string& temporaryPath) {
  const std::filesystem::path folder(folderOf(target));
  const std::string base = "." + std::filesystem::path(target).filename().string() + ".";
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    temporaryPath = (folder / (base + randomSuffix())).string();
    const int fd =
        fileSystem_.Open(temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool TAtomicFileWriter::FillTemporary(int fd, const std::string& content,
                                      const std::optional<mode_t>& mode) {
  if (!WriteAll(fd, content)) return false;
  if (mode && fileSystem_.ChangeMode(fd, *mode) != 0) return false;
  return fileSystem_.Sync(fd) == 0;
}

bool TAtomicFileWriter::WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t written = fileSystem_.Write(fd, content.data() + done, content.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Makes the rename itself durable; the new contents are already in place, so
// a failure here is not reported.
void TAtomicFileWriter::SyncFolder(const std::string& folder) {
  const int fd = fileSystem_.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  fileSystem_.Sync(fd);
  fileSystem_.Close(fd);
}

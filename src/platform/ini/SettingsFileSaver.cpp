#include "SettingsFileSaver.h"

#include "AtomicFileWriter.h"
#include "FilePath.h"
#include "InPlaceFileWriter.h"
#include "IniFileSystem.h"
#include "LeftoverSweeper.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit before ELOOP

}  // namespace

TSettingsFileSaver::TSettingsFileSaver(TIniFileSystem& fileSystem) : fileSystem_(fileSystem) {}

bool TSettingsFileSaver::Save(const std::string& path, const std::string& content) {
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) return false;
  TLeftoverSweeper(fileSystem_).RemoveStale(*target);

  TAtomicFileWriter atomic(fileSystem_);
  struct stat old {};
  if (fileSystem_.LinkStat(*target, old) != 0)
    return errno == ENOENT &&
           atomic.Replace(*target, content, nullptr) == TAtomicFileWriter::TResult::Replaced;
  if (!S_ISREG(old.st_mode) || fileSystem_.Access(*target, W_OK) != 0) return false;

  if (MayReplace(*target, old)) {
    const TAtomicFileWriter::TResult result = atomic.Replace(*target, content, &old);
    if (result != TAtomicFileWriter::TResult::OwnerNotCarried)
      return result == TAtomicFileWriter::TResult::Replaced;
  }
  return TInPlaceFileWriter(fileSystem_).Rewrite(*target, content, old);
}

// A rename would cut a second hard link loose, and needs the folder.
bool TSettingsFileSaver::MayReplace(const std::string& target, const struct stat& old) {
  return old.st_nlink == 1 && fileSystem_.Access(FolderOf(target), W_OK | X_OK) == 0;
}

// The path whose file is to be saved: `path` itself, or the end of its
// chain of symlinks (which need not exist yet).
std::optional<std::string> TSettingsFileSaver::FollowLinks(const std::string& path) {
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
                  : (std::filesystem::path(FolderOf(current)) / linked).string();
  }
  return std::nullopt;
}

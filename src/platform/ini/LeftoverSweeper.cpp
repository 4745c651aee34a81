#include "LeftoverSweeper.h"

#include "FilePath.h"
#include "IniFileSystem.h"
#include "TemporaryFileName.h"

#include <ctime>

namespace {

constexpr time_t kStaleAfterSeconds = 60;

}  // namespace

TLeftoverSweeper::TLeftoverSweeper(TIniFileSystem& fileSystem) : fileSystem_(fileSystem) {}

// Failures are ignored: a leftover that stays harms nothing but the folder.
void TLeftoverSweeper::RemoveStale(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string targetName = FileNameOf(target);
  const time_t now = std::time(nullptr);
  for (const std::string& entry : fileSystem_.FolderEntries(folder)) {
    if (!TTemporaryFileName::IsFor(entry, targetName)) continue;
    const std::string path = folder + "/" + entry;
    struct stat info {};
    if (fileSystem_.LinkStat(path, info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (now - info.st_mtime > kStaleAfterSeconds) fileSystem_.Unlink(path);
  }
}

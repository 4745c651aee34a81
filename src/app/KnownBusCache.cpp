#include "KnownBusCache.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "AtomicFileWriter.h"
#include "BoundedFileReader.h"
#include "IniFileSystem.h"

namespace {

Q_LOGGING_CATEGORY(cacheLog, "tessik.cache", QtInfoMsg)

constexpr char kHeader[] = "tessik-reader known bus 1";
constexpr char kPortPrefix[] = "port ";
constexpr size_t kMaxFileNameLength = 200;  // well within any file system's name limit
constexpr mode_t kFolderMode = 0700;

bool absolute(const char* path) { return path && path[0] == '/'; }

// "/dev/ttyUSB0" -> "bus_dev_ttyUSB0": a name of safe characters. Two ports may share
// one; the port line inside tells them apart.
std::string fileNameFor(const std::string& port) {
  std::string name = "bus";
  for (const char c : port) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
    name += safe ? c : '_';
  }
  return name;
}

bool printable(const std::string& text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The codes of a file's text, or why the text is no list for `port`.
std::optional<std::vector<RomCode>> parsed(const std::string& text, const std::string& port,
                                           std::string& problem) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) {
    problem = "no header";
    return std::nullopt;
  }
  if (!std::getline(lines, line) || line != kPortPrefix + port) {
    problem = "kept for another port";
    return std::nullopt;
  }
  std::vector<RomCode> codes;
  while (std::getline(lines, line)) {
    const auto code = line.size() == 16 ? RomCodeFromText(line) : std::nullopt;
    if (!code || std::find(codes.begin(), codes.end(), *code) != codes.end()) {
      problem = "a line that is no ROM code, or one given twice";
      return std::nullopt;
    }
    if (codes.size() == KnownBusCache::kMaxDevices) {
      problem = "too many codes";
      return std::nullopt;
    }
    codes.push_back(*code);
  }
  if (!text.empty() && text.back() != '\n') {
    problem = "cut short";
    return std::nullopt;
  }
  return codes;
}

}  // namespace

std::string KnownBusCacheFolder(const char* xdgCacheHome, const char* home) {
  if (absolute(xdgCacheHome)) return std::string(xdgCacheHome) + "/tessik-reader";
  if (absolute(home)) return std::string(home) + "/.cache/tessik-reader";
  return {};
}

std::string KnownBusCache::userFolder() {
  return KnownBusCacheFolder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

KnownBusCache::KnownBusCache(std::string folder, TIniFileSystem& fileSystem)
    : folder_(std::move(folder)), fileSystem_(fileSystem) {}

std::string KnownBusCache::pathFor(const std::string& port) const {
  if (folder_.empty() || port.empty() || !printable(port)) return {};
  const std::string name = fileNameFor(port);
  if (name.size() > kMaxFileNameLength) return {};
  return folder_ + "/" + name;
}

std::vector<RomCode> KnownBusCache::load(const std::string& port) const {
  const std::string path = pathFor(port);
  if (path.empty()) return {};
  const std::optional<std::string> text = TBoundedFileReader(fileSystem_, kMaxFileBytes).Read(path);
  if (!text) {
    qCDebug(cacheLog, "%s: not read (a file above %zu bytes, or no regular file)", path.c_str(),
            kMaxFileBytes);
    return {};
  }
  if (text->empty()) {
    qCDebug(cacheLog, "%s: no list kept (no file, or an empty one)", path.c_str());
    return {};
  }
  std::string problem;
  const auto codes = parsed(*text, port, problem);
  if (!codes) {
    qCDebug(cacheLog, "%s: ignored: %s", path.c_str(), problem.c_str());
    return {};
  }
  return *codes;
}

void KnownBusCache::save(const std::string& port, const std::vector<RomCode>& codes) const {
  const std::string path = pathFor(port);
  if (path.empty() || !makeFolders()) return;
  std::string text = std::string(kHeader) + "\n" + kPortPrefix + port + "\n";
  if (codes.size() <= kMaxDevices)
    for (const RomCode& code : codes) text += RomCodeText(code) + "\n";
  if (TAtomicFileWriter(fileSystem_).Replace(path, text, nullptr) != TAtomicFileWriter::TResult::Replaced)
    qCDebug(cacheLog, "%s: not saved: %s", path.c_str(), std::strerror(errno));
}

// The cache folder and the one above it (~/.cache may not exist yet).
bool KnownBusCache::makeFolders() const {
  const std::string parent = folder_.substr(0, folder_.find_last_of('/'));
  for (const std::string& folder : {parent, folder_}) {
    if (folder.empty() || fileSystem_.MakeFolder(folder, kFolderMode) == 0 || errno == EEXIST) continue;
    qCDebug(cacheLog, "%s: no folder: %s", folder.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

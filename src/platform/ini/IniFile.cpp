#include "IniFile.h"

#include "AtomicFileWriter.h"
#include "IniDocument.h"
#include "IniFileException.h"
#include "IniFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace {

constexpr size_t kMaxValueLength = 2047;  // the profile functions' 2048-byte buffer

// The file's bytes; an empty text when it does not exist; nullopt when it
// exists but cannot be read.
std::optional<std::string> readWholeFile(TIniFileSystem& fileSystem, const std::string& path) {
  const int fd = fileSystem.Open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t count = fileSystem.Read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      fileSystem.Close(fd);
      return std::nullopt;
    }
    if (count == 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  fileSystem.Close(fd);
  return text;
}

}  // namespace

TIniFile::TIniFile(std::string path)
    : TIniFile(std::move(path), std::make_shared<TIniFileSystem>()) {}

TIniFile::TIniFile(std::string path, std::shared_ptr<TIniFileSystem> fileSystem)
    : path_(std::move(path)), fileSystem_(std::move(fileSystem)) {}

const std::string& TIniFile::FileName() const { return path_; }

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  const auto text = readWholeFile(*fileSystem_, path_);
  if (!text) return defaultValue;
  const auto value = TIniDocument(*text).FindValue(section, key);
  return value ? value->substr(0, kMaxValueLength) : defaultValue;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  auto text = readWholeFile(*fileSystem_, path_);
  bool written = false;
  if (text) {
    TIniDocument document(std::move(*text));
    document.SetValue(section, key, value);
    written = TAtomicFileWriter(*fileSystem_).Replace(path_, document.Text());
  }
  if (!written) throw EIniFileException("Unable to write to " + path_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

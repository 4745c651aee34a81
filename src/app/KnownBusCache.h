#pragma once
// The devices last found on each port, kept between runs in the user's cache folder,
// one small text file a port:
//
//   tessik-reader known bus 1
//   port /dev/ttyUSB0
//   28EE94F72716018D
//
// A file is replaced in one step, holds at most kMaxDevices codes and is refused above
// kMaxFileBytes. A list only spares the search work, so a file that is missing,
// unreadable, malformed or kept for another port reads as no list at all, said only on
// the debug channel `tessik.cache` (QT_LOGGING_RULES="tessik.cache.debug=true"); a
// failed save is said there too.

#include <string>
#include <vector>

#include "RomCodeDecoder.h"

class TIniFileSystem;

// $XDG_CACHE_HOME/tessik-reader, or $HOME/.cache/tessik-reader when XDG_CACHE_HOME is
// unset or not absolute; empty (nothing kept) without either.
std::string KnownBusCacheFolder(const char* xdgCacheHome, const char* home);

class KnownBusCache {
 public:
  static constexpr size_t kMaxDevices = 256;
  static constexpr size_t kMaxFileBytes = 8192;

  // The user's cache folder, from the environment.
  static std::string userFolder();

  // `folder` empty: nothing is read or written. The file system stays the caller's.
  KnownBusCache(std::string folder, TIniFileSystem& fileSystem);

  // The codes kept for `port` (a device path), in the order saved; empty when none are.
  std::vector<RomCode> load(const std::string& port) const;
  // Replaces the list kept for `port`; more than kMaxDevices codes keep none.
  void save(const std::string& port, const std::vector<RomCode>& codes) const;

  // The file of `port`; empty when the port cannot have one (no folder, a path too long).
  std::string pathFor(const std::string& port) const;

 private:
  bool makeFolders() const;

  std::string folder_;
  TIniFileSystem& fileSystem_;
};

/*
 * Checks a device name against two text files, and a match in either is enough; the name console
 * always matches.
 */
#include "SystemConsoles.h"

#include <fstream>
#include <sstream>

namespace {

// Compares whole blank-separated words; a missing or unreadable file gives false.
bool anyWordIs(const std::string& path, const std::string& word) {
  std::ifstream in(path);
  std::string seen;
  while (in >> seen)
    if (seen == word) return true;
  return false;
}

// Only the first word of each line counts; later words on it are ignored.
bool anyLineStartsWith(const std::string& path, const std::string& word) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (words >> first && first == word) return true;
  }
  return false;
}

}  // namespace

SystemConsoles::SystemConsoles(const PortInUseSources& sources)
    : activeConsoles_(sources.activeConsoles), procConsoles_(sources.procConsoles) {}

bool SystemConsoles::includes(const std::string& deviceName) const {
  if (deviceName == "console") return true;
  return anyWordIs(activeConsoles_, deviceName) || anyLineStartsWith(procConsoles_, deviceName);
}

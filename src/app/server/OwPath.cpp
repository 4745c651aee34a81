/*
 * Parses an owserver path into an OwPath. The text is split on slashes with empty parts dropped;
 * text that is too long, holds a NUL or has a ".." part gives nullopt. Leading prefixes are then
 * stripped, and the first remaining part picks settings, structure, alarm, simultaneous or a
 * device. A device is named by its ROM code text or by one of the given names. Anything that
 * matches none of these gives a default-constructed OwPath, not nullopt.
 */
#include "OwPath.h"

#include <algorithm>
#include <sstream>

#include "OwMessage.h"

namespace {

std::vector<std::string> partsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  // Empty parts are dropped, so "//a///b/" gives "a" and "b".
  for (std::string part; std::getline(in, part, '/');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

std::optional<RomCode> deviceNamed(const std::string& part, const std::map<RomCode, std::string>& names) {
  // ROM code text is tried before names, and names are searched in code order, so when two devices
  // share a name the lowest code is taken.
  if (const auto code = RomCodeFromText(part)) return code;
  for (const auto& [code, name] : names)
    if (name == part) return code;
  return std::nullopt;
}

OwPath settingsPath(const std::vector<std::string>& rest) {
  OwPath path{.kind = OwPath::Kind::Settings};
  if (rest.empty()) return path;
  path.folder = rest[0];
  if (rest.size() == 1) return path;
  // "settings/a/b/c" is too deep and gives the default OwPath.
  if (rest.size() > 2) return {};
  path.kind = OwPath::Kind::Setting;
  // "settings/a/b" gives folder "a" and property "a/b".
  path.property = rest[0] + '/' + rest[1];
  return path;
}

OwPath structurePath(const std::vector<std::string>& rest) {
  OwPath path{.kind = OwPath::Kind::Structure};
  if (rest.empty()) return path;
  // "structure/a/b" gives folder "a" and property "b"; a third part gives the default OwPath.
  if (rest.size() > 2) return {};
  path.folder = rest[0];
  if (rest.size() == 2) {
    path.kind = OwPath::Kind::StructureEntry;
    path.property = rest[1];
  }
  return path;
}

}  // namespace

bool OwPath::isDirectory() const {
  switch (kind) {
    case Kind::Root:
    case Kind::Device:
    case Kind::Alarm:
    case Kind::Settings:
    case Kind::Structure:
    case Kind::Simultaneous:
      return true;
    default:
      return false;
  }
}

std::optional<OwPath> ParseOwPath(const std::string& text, const std::map<RomCode, std::string>& names) {
  // Checked on the whole text, before it is split.
  if (text.size() > ow::kLongestPath || text.find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::string> parts = partsOf(text);
  for (const std::string& part : parts)
    if (part == "..") return std::nullopt;
  bool uncached = false;
  // The bus, /uncached and the output forms /json and /text that owhttpd asks for may
  // come first, in any order, each once; they name the same tree.
  std::vector<std::string> prefixes{"uncached", "bus.0", "json", "text"};
  while (!parts.empty()) {
    const auto prefix = std::find(prefixes.begin(), prefixes.end(), parts[0]);
    if (prefix == prefixes.end()) break;
    if (*prefix == "uncached") uncached = true;
    // Each prefix is used up once taken, so in "uncached/uncached" the second part is treated as a
    // device name.
    prefixes.erase(prefix);
    parts.erase(parts.begin());
  }
  OwPath path;
  if (parts.empty()) {
    path.kind = OwPath::Kind::Root;
  } else if (parts[0] == "settings") {
    path = settingsPath({parts.begin() + 1, parts.end()});
  } else if (parts[0] == "structure") {
    path = structurePath({parts.begin() + 1, parts.end()});
  } else if (parts[0] == "alarm" && parts.size() == 1) {
    path.kind = OwPath::Kind::Alarm;
  } else if (parts[0] == "simultaneous" && parts.size() <= 2) {
    // "simultaneous/x" for any other x is Unknown; with three or more parts it falls through to
    // the device lookup and gives the default OwPath.
    path.kind = parts.size() == 1 ? OwPath::Kind::Simultaneous
                : parts[1] == "temperature" ? OwPath::Kind::SimultaneousTemperature
                                            : OwPath::Kind::Unknown;
  } else if (const auto code = parts.size() <= 2 ? deviceNamed(parts[0], names) : std::nullopt) {
    path.device = code;
    path.kind = parts.size() == 1 ? OwPath::Kind::Device : OwPath::Kind::Property;
    if (parts.size() == 2) path.property = parts[1];
  }
  // Set on every kind, the default OwPath included.
  path.uncached = uncached;
  return path;
}

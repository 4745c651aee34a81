/*
 * Keeps a copy of the names in the settings file; reload refreshes it from the file, and rename
 * writes the file first and updates the copy only if that write returns.
 */
#include "ShownNames.h"

ShownNames::ShownNames(std::string iniPath) : file_(std::move(iniPath)) {}

void ShownNames::reload() { names_ = file_.all(); }

std::string ShownNames::nameOf(const RomCode& code) const {
  const auto found = names_.find(code);
  return found == names_.end() ? std::string() : found->second;
}

QString ShownNames::legendOf(const RomCode& code) const {
  const std::string name = nameOf(code);
  // A device without a name is shown by its ROM code's text.
  return QString::fromStdString(name.empty() ? RomCodeText(code) : name);
}

void ShownNames::rename(const RomCode& code, const std::string& name) {
  file_.setName(code, name);
  // The copy mirrors the file: an empty name is removed, not stored as empty.
  if (name.empty())
    names_.erase(code);
  else
    names_[code] = name;
}

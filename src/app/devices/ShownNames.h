#pragma once
// The devices' names as the Devices window shows them: read once from the settings
// file's [Names], and kept in step with what the window itself writes there, so that a
// watch's updates don't read the file each time.

#include <QString>
#include <map>
#include <string>

#include "DeviceNames.h"
#include "RomCodeDecoder.h"

class ShownNames {
 public:
  explicit ShownNames(std::string iniPath);

  void reload();
  std::string nameOf(const RomCode& code) const;  // empty for none
  QString legendOf(const RomCode& code) const;    // the name, or the code without one
  const std::map<RomCode, std::string>& all() const { return names_; }
  // What the file holds now, for readers that must see other programs' changes too.
  std::map<RomCode, std::string> inFile() const { return file_.all(); }

  // Written to the file first: a name it refuses (see DeviceNames::setName) raises and
  // changes nothing. An empty name removes the device's.
  void rename(const RomCode& code, const std::string& name);

 private:
  DeviceNames file_;
  std::map<RomCode, std::string> names_;
};

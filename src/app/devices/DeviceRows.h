#pragma once
// The Devices window's list: a row a device the searches listed, with its latest reading,
// its alarm mark and its margin. "Only in alarm" hides the rows of the devices not in
// alarm without forgetting them; a device keeps the time it was first seen even when the
// searches' record starts afresh (a new family filter). Rows stay where they are, so that
// a selection survives the watch's updates.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DeviceReading.h"
#include "DeviceWatcher.h"
#include "TemperatureUnit.h"

class QTreeWidget;
class QTreeWidgetItem;

class DeviceRows {
 public:
  enum Column { NameColumn, RomCodeColumn, FamilyColumn, CrcColumn, FirstSeenColumn, LastSeenColumn,
                StateColumn, ReadingColumn, PowerColumn, MarginColumn, ColumnCount };
  using NameOf = std::function<std::string(const RomCode&)>;
  using NameEdited = std::function<void(const RomCode& code, const std::string& name)>;

  // Sets up `list`'s columns, each wide enough for its usual contents.
  DeviceRows(QTreeWidget& list, NameOf nameOf);

  // The Name column alone is edited in place, on F2 or a double click; `edited` gets each
  // change, also one that keeps the name as it was.
  void editNamesInPlace(NameEdited edited);
  void editCurrentName();

  // Fills the list with `devices`, those in alarm marked; only those with onlyInAlarm().
  void show(const std::vector<WatchedDevice>& devices, const std::map<RomCode, DeviceReading>& readings);
  // Marks a device as in alarm, or not; shown at the next show().
  void setInAlarm(const RomCode& code, bool inAlarm);
  bool inAlarm(const RomCode& code) const { return alarms_.count(code) != 0; }
  void setOnlyInAlarm(bool only) { onlyInAlarm_ = only; }
  // Readings and alarm limits are shown in it from the next show().
  void setUnit(TemperatureUnit unit) { unit_ = unit; }
  bool onlyInAlarm() const { return onlyInAlarm_; }

  // The device of the current row.
  std::optional<RomCode> current() const;
  // The device of a row, as last shown.
  std::optional<RomCode> codeAt(int row) const;
  const std::vector<RomCode>& codes() const { return codes_; }
  // The selected rows' `column` in list order, or (column < 0) all their columns separated
  // by tabs; the current row when none is selected.
  QStringList selected(int column) const;
  // To the clipboard, a line a row: selected(column).
  void copySelected(int column) const;
  // To the clipboard: the selected devices' bus paths ("/28.EE94F7271601").
  void copyBusPaths() const;

 private:
  void showRow(QTreeWidgetItem& item, const WatchedDevice& device, const DeviceReading* read);
  QString rowText(const QTreeWidgetItem& item, int column) const;
  void fitColumns();

  QTreeWidget& list_;
  NameOf nameOf_;
  std::vector<RomCode> codes_;  // the device of each row
  std::set<RomCode> alarms_;
  bool onlyInAlarm_ = false;
  TemperatureUnit unit_;
  std::map<RomCode, std::chrono::system_clock::time_point> firstSeen_;  // the earliest shown
};

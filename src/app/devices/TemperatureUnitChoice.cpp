/*
 * Offers °C, °F and K, each item carrying its unit's letter, which is what the settings file
 * stores and what unit parses back. The saved unit is restored at construction; save writes the
 * current one.
 */
#include "TemperatureUnitChoice.h"

#include "IniFile.h"

namespace {

constexpr char kSection[] = "Devices";
constexpr char kKey[] = "Units";

QString letterOf(TemperatureUnit unit) { return QString(QChar::fromLatin1(unit.letter())); }

}  // namespace

TemperatureUnitChoice::TemperatureUnitChoice(std::string iniPath, QWidget* parent)
    : QComboBox(parent), iniPath_(std::move(iniPath)) {
  for (const TemperatureUnit unit : {TemperatureUnit::Scale::Celsius, TemperatureUnit::Scale::Fahrenheit,
                                     TemperatureUnit::Scale::Kelvin})
    addItem(QString::fromStdString(unit.symbol()), letterOf(unit));
  setToolTip(QStringLiteral("The unit of the temperatures in the list, the log, the chart and the pane"));
  if (!iniPath_.empty()) {
    // A missing key reads as "C"; a letter parse rejects leaves the first item, °C.
    const auto kept = TemperatureUnit::parse(TIniFile(iniPath_).ReadString(kSection, kKey, "C"));
    if (kept) setUnit(*kept);
  }
}

TemperatureUnit TemperatureUnitChoice::unit() const {
  // Empty data, as with no item current, gives the default unit.
  return TemperatureUnit::parse(currentData().toString().toStdString()).value_or(TemperatureUnit());
}

void TemperatureUnitChoice::setUnit(TemperatureUnit unit) {
  // A unit not offered makes findData give -1, which becomes 0, the °C item.
  setCurrentIndex(std::max(0, findData(letterOf(unit))));
}

void TemperatureUnitChoice::save() const {
  if (iniPath_.empty()) return;
  TIniFile(iniPath_).WriteString(kSection, kKey, std::string(1, unit().letter()));
}

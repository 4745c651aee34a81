#include "FamilyChoiceBox.h"

#include "FamilyTable.h"

FamilyChoiceBox::FamilyChoiceBox(QWidget* parent) : QComboBox(parent) {
  addItem(QStringLiteral("All families"), -1);
  for (int family = 0; family < 256; ++family)
    if (const FamilyEntry* entry = FindFamily(static_cast<uint8_t>(family)))
      addItem(QStringLiteral("%1 %2").arg(family, 2, 16, QLatin1Char('0')).toUpper().arg(QLatin1String(entry->parts)),
              family);
  setToolTip(QStringLiteral("The family every search lists"));
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(10);  // "28 DS18B20"
}

SearchScope FamilyChoiceBox::scope() const {
  const int family = currentData().toInt();
  return family < 0 ? SearchScope{} : SearchScope::ofFamily(static_cast<uint8_t>(family));
}

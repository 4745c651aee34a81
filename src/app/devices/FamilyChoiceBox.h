#pragma once
// The box beside Search: "All families", or the one family every search lists.

#include <QComboBox>

#include "RomSearch.h"

class FamilyChoiceBox : public QComboBox {
 public:
  explicit FamilyChoiceBox(QWidget* parent = nullptr);

  SearchScope scope() const;
};

#pragma once
// 1-Wire -> "Adapter...": which adapter drives the bus, kept as [Main] Adapter= in the
// settings file. The Devices window takes the choice at its next bus operation.

#include <QDialog>

#include "AdapterChoice.h"

class QRadioButton;

class AdapterDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 1470;

  AdapterDialog(AdapterChoice current, QWidget* parent = nullptr);

  AdapterChoice choice() const;

 private:
  QRadioButton* passive_;
  QRadioButton* ds2480b_;
  QRadioButton* automatic_;
};

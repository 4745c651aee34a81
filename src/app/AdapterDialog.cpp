/*
 * A dialog offers the three adapter choices as radio buttons, with the current one already
 * checked. Once the dialog is accepted, the caller reads choice(), which maps the checked button
 * back to an AdapterChoice.
 */
#include "AdapterDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

AdapterDialog::AdapterDialog(AdapterChoice current, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Adapter"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("The adapter on the serial port:"), this));
  passive_ = new QRadioButton(QStringLiteral("&Passive: a UART joined to the bus"), this);
  ds2480b_ = new QRadioButton(QStringLiteral("&DS2480B: DS9097U, LinkUSB, TAI603B, USB9097 ..."), this);
  automatic_ = new QRadioButton(QStringLiteral("&Find out: a DS2480B if one answers, else passive"), this);
  for (QRadioButton* button : {passive_, ds2480b_, automatic_}) layout->addWidget(button);
  (current == AdapterChoice::Ds2480b ? ds2480b_ : current == AdapterChoice::Auto ? automatic_ : passive_)
      ->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

AdapterChoice AdapterDialog::choice() const {
  if (ds2480b_->isChecked()) return AdapterChoice::Ds2480b;
  if (automatic_->isChecked()) return AdapterChoice::Auto;
  // Passive is also the answer whenever neither of the other two buttons is checked.
  return AdapterChoice::Passive;
}

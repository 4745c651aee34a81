#include "TComSetupFrm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "EReadError.h"
#include "TComPort.h"

namespace {

// The names under which a failing port list is reported.
constexpr char kPortListObject[] = "Combo1";
constexpr char kPortListProperty[] = "ComProperty";

std::vector<std::string> readPortList(const TComPort& port) {
  std::vector<std::string> names;
  try {
    port.EnumComPorts(names);
  } catch (const std::exception& e) {
    throw EReadError(kPortListObject, kPortListProperty, e.what());
  }
  return names;
}

void selectIgnoringCase(QComboBox* combo, const std::string& text) {
  // MatchFixedString without MatchCaseSensitive compares without regard to case.
  combo->setCurrentIndex(combo->findText(QString::fromStdString(text), Qt::MatchFixedString));
}

std::string selectedText(const QComboBox* combo) { return combo->currentText().toStdString(); }

}  // namespace

TComSetupFrm::TComSetupFrm(TComPort& port, QWidget* parent) : QDialog(parent), port_(port) {
  std::vector<std::string> reportedPorts = readPortList(port_);
  setWindowTitle("Setup");
  buildLayout();
  fillPortList(std::move(reportedPorts));
  selectCurrentSettings();
  centreOnScreen();
}

void TComSetupFrm::buildLayout() {
  auto* group = new QGroupBox(" Settings ", this);
  auto* form = new QFormLayout(group);
  portCombo_ = addList(form, "Port", "Port", {});
  baudRateCombo_ = addList(form, "BaudRate", "Baud rate", baudRateTexts());
  dataBitsCombo_ = addList(form, "DataBits", "Data bits", dataBitsTexts());
  stopBitsCombo_ = addList(form, "StopBits", "Stop bits", stopBitsTexts());
  parityCombo_ = addList(form, "Parity", "Parity", parityTexts());
  flowControlCombo_ = addList(form, "FlowControl", "Flow control", flowControlTexts());

  okButton_ = new QPushButton("OK", this);
  okButton_->setObjectName("OK");
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton("Cancel", this);
  cancelButton_->setObjectName("Cancel");
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QComboBox* TComSetupFrm::addList(QFormLayout* form, const char* objectName, const char* label,
                                 const std::vector<std::string>& entries) {
  auto* combo = new QComboBox;
  combo->setObjectName(objectName);
  combo->setEditable(false);
  for (const std::string& entry : entries) combo->addItem(QString::fromStdString(entry));
  form->addRow(label, combo);
  return combo;
}

// A current name the system does not report (a by-id link, a pseudo-terminal)
// is listed first, so OK keeps it instead of clearing the port.
void TComSetupFrm::fillPortList(std::vector<std::string> reportedPorts) {
  portEntries_ = std::move(reportedPorts);
  for (const std::string& name : portEntries_) portCombo_->addItem(QString::fromStdString(name));
  const std::string& current = port_.Port();
  selectIgnoringCase(portCombo_, current);
  if (portCombo_->currentIndex() >= 0 || current.empty()) return;
  portEntries_.insert(portEntries_.begin(), current);
  portCombo_->insertItem(0, QString::fromStdString(current));
  portCombo_->setCurrentIndex(0);
}

void TComSetupFrm::selectCurrentSettings() {
  selectIgnoringCase(baudRateCombo_, BaudRateToStr(port_.BaudRate()));
  selectIgnoringCase(dataBitsCombo_, DataBitsToStr(port_.DataBits()));
  selectIgnoringCase(stopBitsCombo_, StopBitsToStr(port_.StopBits()));
  selectIgnoringCase(parityCombo_, ParityToStr(port_.ParityBits()));
  selectIgnoringCase(flowControlCombo_, FlowControlToStr(port_.FlowControl().FlowControl()));
}

// Placed before showing, so Qt does not centre it on its parent instead;
// placed again once shown, when the window frame's size is known.
void TComSetupFrm::centreOnScreen() {
  adjustSize();
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect outline(QPoint(), frameGeometry().size());
  move(screen->availableGeometry().center() - outline.center());
}

void TComSetupFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) centreOnScreen();
}

std::string TComSetupFrm::selectedPortName() const {
  const int index = portCombo_->currentIndex();
  return index < 0 ? std::string() : portEntries_[static_cast<size_t>(index)];
}

// The port name goes first and reopens an open port at once; the line
// settings are gathered and reach the port together.
void TComSetupFrm::ApplySettings() {
  port_.SetPort(selectedPortName());
  port_.BeginUpdate();
  try {
    port_.SetBaudRate(StrToBaudRate(selectedText(baudRateCombo_)));
    port_.SetDataBits(StrToDataBits(selectedText(dataBitsCombo_)));
    port_.SetStopBits(StrToStopBits(selectedText(stopBitsCombo_)));
    port_.SetParityBits(StrToParity(selectedText(parityCombo_)));
    TComFlowControl flow = port_.FlowControl();
    flow.SetFlowControl(StrToFlowControl(selectedText(flowControlCombo_)));
    port_.SetFlowControl(flow);
  } catch (...) {
    // Leave the component out of update mode whatever happens; the first error is the one reported.
    try {
      port_.EndUpdate();
    } catch (...) {
    }
    throw;
  }
  port_.EndUpdate();
}

// Esc does not close the dialog; Cancel and the close box do.
void TComSetupFrm::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Applied after exec() has returned, so an error leaves through the caller and not the event loop.
void ShowSetupDialog(TComPort& port, QWidget* parent) {
  TComSetupFrm dialog(port, parent);
  if (dialog.exec() == QDialog::Accepted) dialog.ApplySettings();
}

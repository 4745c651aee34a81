#pragma once
// The serial component's setup dialog: six pick-only lists for a port's
// settings, applied to the port on OK.

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QFormLayout;
class QKeyEvent;
class QPushButton;
class QShowEvent;
class TComPort;

class TComSetupFrm : public QDialog {
  Q_OBJECT

public:
  // Reads the port's list of system ports now; throws EReadError when it cannot be read.
  explicit TComSetupFrm(TComPort& port, QWidget* parent = nullptr);

  // Applies all six lists to the port, changed or not. An error propagates;
  // what was applied before it stays stored.
  void ApplySettings();

  // The lists, also found by object name: "Port", "BaudRate", "DataBits",
  // "StopBits", "Parity", "FlowControl".
  QComboBox* PortCombo() const { return portCombo_; }
  QComboBox* BaudRateCombo() const { return baudRateCombo_; }
  QComboBox* DataBitsCombo() const { return dataBitsCombo_; }
  QComboBox* StopBitsCombo() const { return stopBitsCombo_; }
  QComboBox* ParityCombo() const { return parityCombo_; }
  QComboBox* FlowControlCombo() const { return flowControlCombo_; }
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void buildLayout();
  QComboBox* addList(QFormLayout* form, const char* objectName, const char* label,
                     const std::vector<std::string>& entries);
  void fillPortList(std::vector<std::string> reportedPorts);
  void selectCurrentSettings();
  void centreOnScreen();
  std::string selectedPortName() const;

  TComPort& port_;
  std::vector<std::string> portEntries_;  // exactly as listed, so OK applies the names unaltered
  QComboBox* portCombo_ = nullptr;
  QComboBox* baudRateCombo_ = nullptr;
  QComboBox* dataBitsCombo_ = nullptr;
  QComboBox* stopBitsCombo_ = nullptr;
  QComboBox* parityCombo_ = nullptr;
  QComboBox* flowControlCombo_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

// Shows the setup dialog for the port modally and applies it on OK.
// Throws EReadError when the port list cannot be read (no dialog is shown then)
// and lets every error of applying the settings through.
void ShowSetupDialog(TComPort& port, QWidget* parent = nullptr);

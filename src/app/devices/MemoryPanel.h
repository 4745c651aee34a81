#pragma once
// The device pane's panel for a memory device: a hex view of its whole data memory
// (offset, 16 bytes, their printable characters; the first row of each page marked, the
// bytes of write-protected and EPROM-mode pages shaded and not editable), whose bytes can
// be edited and then
// written over the memory as the device holds it at the write, the changed ones marked
// until the write is done; "Read again", "Save to file..." and "Load from file..." (a
// file larger than the memory is refused). Its write-protected pages are shown and
// refused before anything is written; an EPROM says plainly that it cannot be programmed
// here.

#include <QString>
#include <functional>
#include <vector>

#include "DeviceLink.h"
#include "DevicePanel.h"
#include "MemoryLayout.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class MemoryPanel : public DevicePanel {
 public:
  static constexpr int kHelpContext = 1430;
  static constexpr int kBytesPerRow = 16;
  static constexpr int kTextColumn = kBytesPerRow;

  explicit MemoryPanel(BusRunner runner, QWidget* parent = nullptr);

  void showDevice(const PaneDevice& device) override;
  int helpContext() const override { return kHelpContext; }

  QLabel* Summary;     // size, pages, protection, or why it cannot be written
  QTableWidget* Hex;   // a row of 16 bytes; the row header is the offset
  QPushButton* ReadButton;
  QPushButton* WriteButton;
  QPushButton* SaveButton;
  QPushButton* LoadButton;
  QLabel* Status;

  void ReadClick();
  void WriteClick();
  void SaveClick();
  void LoadClick();

  // Asked for the file to save to or load from; empty: cancelled. Tests put their own here.
  using PathChooser = std::function<QString(QWidget* parent)>;
  void SetSavePathChooser(PathChooser chooser) { savePath_ = std::move(chooser); }
  void SetLoadPathChooser(PathChooser chooser) { loadPath_ = std::move(chooser); }
  // Asked yes or no before a save that leaves edits out; tests put their own here.
  using Confirmation = std::function<bool(QWidget* parent, const QString& question)>;
  void SetConfirmation(Confirmation confirm) { confirm_ = std::move(confirm); }
  // What the save dialog offers: "Boiler-2026-12-17-1530.bin".
  QString SuggestedSaveName() const;

  // The bytes as shown, edits included.
  const Bytes& shownBytes() const { return shown_; }

 private:
  struct Contents {
    Bytes memory;
    std::vector<PageProtection> pages;
  };

  void showContents(const Contents& contents);
  void fillTable();
  void showByte(size_t offset);
  void byteEdited(QTableWidgetItem* item);
  void setByte(size_t offset, uint8_t byte);
  void showSummary();
  void setBusy(bool busy);

  bool editable(size_t offset) const;

  RomCode code_{};
  QString name_;  // the device's, or empty
  bool shown_device_ = false;
  const MemoryLayout* layout_ = nullptr;
  Bytes read_;   // as the device gave it
  Bytes shown_;  // with the edits
  std::vector<bool> edited_;  // by offset: typed or loaded, to be written
  std::vector<PageProtection> pages_;
  bool filling_ = false;
  PathChooser savePath_;
  PathChooser loadPath_;
  Confirmation confirm_;
};

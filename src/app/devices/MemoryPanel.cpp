#include "MemoryPanel.h"

#include <QBrush>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "DeviceErrors.h"
#include "DeviceMemory.h"
#include "PanelWork.h"
#include "SuggestedFileName.h"
#include "WholeFileSave.h"

namespace {

QString hexByte(uint8_t byte) { return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }

QChar printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar('.'); }

const QBrush kChanged(QColor(255, 224, 160));
const QBrush kProtected(QColor(214, 214, 214));
const QBrush kEpromMode(QColor(214, 228, 245));

}  // namespace

MemoryPanel::MemoryPanel(BusRunner runner, QWidget* parent)
    : DevicePanel(std::move(runner), parent),
      Summary(new QLabel),
      Hex(new QTableWidget(0, kBytesPerRow + 1)),
      ReadButton(new QPushButton(QStringLiteral("&Read again"))),
      WriteButton(new QPushButton(QStringLiteral("&Write"))),
      SaveButton(new QPushButton(QStringLiteral("&Save to file..."))),
      LoadButton(new QPushButton(QStringLiteral("&Load from file..."))),
      Status(new QLabel),
      savePath_([this](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save memory"), SuggestedSaveName());
      }),
      loadPath_([](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Load into the memory"));
      }),
      confirm_([](QWidget* parent, const QString& question) {
        return QMessageBox::question(parent, QStringLiteral("Save memory"), question) == QMessageBox::Yes;
      }) {
  Summary->setWordWrap(true);
  Status->setWordWrap(true);
  Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Hex->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QStringList headers;
  for (int column = 0; column < kBytesPerRow; ++column) headers << QString::number(column, 16).toUpper();
  headers << QStringLiteral("Text");
  Hex->setHorizontalHeaderLabels(headers);
  // Cells as narrow as their two digits, so that more of a row is in view in the pane.
  Hex->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px 1px; }"));
  Hex->horizontalHeader()->setMinimumSectionSize(1);
  Hex->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Hex->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Hex->setMinimumHeight(160);
  // Two rows of two: the pane stays narrow enough for the list beside it.
  auto* buttons = new QGridLayout;
  buttons->addWidget(ReadButton, 0, 0);
  buttons->addWidget(WriteButton, 0, 1);
  buttons->addWidget(SaveButton, 1, 0);
  buttons->addWidget(LoadButton, 1, 1);
  buttons->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Summary);
  layout->addWidget(Hex, 1);
  layout->addLayout(buttons);
  layout->addWidget(Status);
  connect(Hex, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { byteEdited(item); });
  connect(ReadButton, &QPushButton::clicked, this, [this] { ReadClick(); });
  connect(WriteButton, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(LoadButton, &QPushButton::clicked, this, [this] { LoadClick(); });
}

void MemoryPanel::showDevice(const PaneDevice& device) {
  if (shown_device_ && device.code == code_) return;
  shown_device_ = true;
  code_ = device.code;
  name_ = device.name;
  layout_ = FindMemoryLayout(code_[0]);
  read_.clear();
  shown_.clear();
  edited_.clear();
  pages_.clear();
  fillTable();
  showSummary();
  ReadClick();
}

void MemoryPanel::ReadClick() {
  if (!layout_) return;
  const RomCode code = code_;
  const MemoryLayout& layout = *layout_;
  setBusy(true);
  Status->setText(QStringLiteral("Reading the memory..."));
  runOnBus(
      [this, code, &layout](WorkerBus& bus) {
        const PanelResult<Contents> result = OnPanelDevice(bus, code, [&](DeviceLink& link) {
          DeviceMemory memory(link, layout);
          return Contents{ReadTwice([&] { return memory.read(); }), memory.protection()};
        });
        return [this, code, result] {
          if (code != code_) return;
          setBusy(false);
          if (result.value) showContents(*result.value);
          Status->setText(result.value ? QString() : result.error);
        };
      },
      [this](const QString& problem) {
        setBusy(false);
        Status->setText(problem);
      });
}

// The device is read again first and the edited bytes laid over what it holds now, so
// that the bytes between them keep any change made since the panel read them; the range
// from the first edited byte to the last is written (the device reads the rows it needs).
void MemoryPanel::WriteClick() {
  if (!layout_) return;
  size_t offset = edited_.size();
  size_t end = 0;
  for (size_t i = 0; i < edited_.size(); ++i)
    if (edited_[i]) {
      offset = std::min(offset, i);
      end = i + 1;
    }
  if (end == 0) {
    Status->setText(QStringLiteral("No byte is changed: nothing to write."));
    return;
  }
  const RomCode code = code_;
  const MemoryLayout& layout = *layout_;
  setBusy(true);
  Status->setText(QStringLiteral("Writing..."));
  runOnBus(
      [this, code, &layout, offset, end, shown = shown_, edited = edited_](WorkerBus& bus) {
        const PanelResult<Contents> result = OnPanelDevice(bus, code, [&](DeviceLink& link) {
          DeviceMemory memory(link, layout);
          Bytes now = ReadTwice([&] { return memory.read(); });
          for (size_t i = offset; i < end; ++i)
            if (edited[i]) now[i] = shown[i];
          memory.write(offset, Bytes(now.begin() + static_cast<long>(offset), now.begin() + static_cast<long>(end)));
          return Contents{now, memory.protection()};  // the write read its range back
        });
        return [this, code, result] {
          if (code != code_) return;
          setBusy(false);
          if (result.value) showContents(*result.value);
          Status->setText(result.value ? QStringLiteral("Written and read back.")
                                       : result.error + QStringLiteral(" The changed bytes stay marked."));
        };
      },
      [this](const QString& problem) {
        setBusy(false);
        Status->setText(problem);
      });
}

// The bytes as last read from the device: a backup holds what the device holds.
void MemoryPanel::SaveClick() {
  if (read_.empty()) {
    Status->setText(QStringLiteral("Nothing was read from the device: nothing to save."));
    return;
  }
  const bool edits = std::find(edited_.begin(), edited_.end(), true) != edited_.end();
  if (edits && !confirm_(this, QStringLiteral("Some bytes are edited but not written. Save the bytes as last "
                                              "read from the device, without the edits?")))
    return;
  const QString path = savePath_(this);
  if (path.isEmpty()) return;
  try {
    SaveWhole(path.toStdString(), std::string(read_.begin(), read_.end()), "memory");
    Status->setText(QStringLiteral("Saved %1 bytes to %2.").arg(read_.size()).arg(path));
  } catch (const std::runtime_error& error) {
    Status->setText(QString::fromStdString(error.what()));
  }
}

// The file's bytes replace the shown ones from offset 0, marked until written. After a
// read that failed they are edits all the same: Write reads the device first.
void MemoryPanel::LoadClick() {
  if (!layout_) return;
  const QString path = loadPath_(this);
  if (path.isEmpty()) return;
  std::ifstream in(path.toStdString(), std::ios::binary);
  if (!in) {
    Status->setText(QStringLiteral("Cannot read %1.").arg(path));
    return;
  }
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > layout_->size) {
    Status->setText(QStringLiteral("%1 has %2 bytes, more than the %3 of the memory: nothing was loaded.")
                        .arg(path)
                        .arg(bytes.size())
                        .arg(layout_->size));
    return;
  }
  if (shown_.size() != layout_->size) {  // nothing read: the device's own bytes stay unknown
    shown_.assign(layout_->size, 0xFF);
    edited_.assign(layout_->size, false);
  }
  for (size_t i = 0; i < bytes.size(); ++i) setByte(i, bytes[i]);
  fillTable();
  Status->setText(QStringLiteral("Loaded %1 bytes; Write puts them into the device.").arg(bytes.size()));
}

void MemoryPanel::showContents(const Contents& contents) {
  read_ = contents.memory;
  shown_ = contents.memory;
  edited_.assign(shown_.size(), false);
  pages_ = contents.pages;
  fillTable();
  showSummary();
}

void MemoryPanel::fillTable() {
  filling_ = true;
  const int rows = static_cast<int>((shown_.size() + kBytesPerRow - 1) / kBytesPerRow);
  Hex->setRowCount(rows);
  QStringList offsets;
  for (int row = 0; row < rows; ++row) {
    const size_t offset = static_cast<size_t>(row) * kBytesPerRow;
    QString label = QStringLiteral("%1").arg(offset, 4, 16, QLatin1Char('0')).toUpper();
    // A page's first row names it: pages are what protection and copies work by.
    if (layout_ && offset % layout_->pageSize == 0) label = QStringLiteral("p%1 ").arg(offset / layout_->pageSize) + label;
    offsets << label;
  }
  Hex->setVerticalHeaderLabels(offsets);
  for (size_t offset = 0; offset < shown_.size(); ++offset) showByte(offset);
  filling_ = false;
}

void MemoryPanel::showByte(size_t offset) {
  const int row = static_cast<int>(offset / kBytesPerRow);
  const int column = static_cast<int>(offset % kBytesPerRow);
  const bool writable = layout_ && layout_->writable();
  auto* item = new QTableWidgetItem(hexByte(shown_[offset]));
  if (!writable || !editable(offset)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  const size_t page = layout_ ? offset / layout_->pageSize : 0;
  if (page < pages_.size() && pages_[page] != PageProtection::Open) {
    const bool locked = pages_[page] == PageProtection::WriteProtected;
    item->setBackground(locked ? kProtected : kEpromMode);
    item->setToolTip(QStringLiteral("Page %1: %2").arg(page).arg(locked ? QStringLiteral("write-protected")
                                                                      : QStringLiteral("EPROM mode")));
  }
  if (edited_[offset]) item->setBackground(kChanged);
  Hex->setItem(row, column, item);
  QString line;
  for (size_t i = static_cast<size_t>(row) * kBytesPerRow; i < shown_.size() && i < (row + 1u) * kBytesPerRow; ++i)
    line += printable(shown_[i]);
  auto* textItem = new QTableWidgetItem(line);
  textItem->setFlags(textItem->flags() & ~Qt::ItemIsEditable);
  Hex->setItem(row, kTextColumn, textItem);
}

void MemoryPanel::byteEdited(QTableWidgetItem* item) {
  if (filling_ || item->column() >= kBytesPerRow) return;
  const size_t offset = static_cast<size_t>(item->row()) * kBytesPerRow + static_cast<size_t>(item->column());
  if (offset >= shown_.size()) return;
  if (!editable(offset)) {
    Status->setText(QStringLiteral("Page %1 cannot be written: its bytes stay as they are.")
                        .arg(offset / layout_->pageSize));
    filling_ = true;
    showByte(offset);
    filling_ = false;
    return;
  }
  bool ok = false;
  const QString typed = item->text().trimmed();
  const uint value = typed.toUInt(&ok, 16);
  if (ok && typed.size() <= 2 && value <= 0xFF) {
    setByte(offset, static_cast<uint8_t>(value));
    Status->setText(QString());
  } else {
    Status->setText(QStringLiteral("A byte is two hex digits, 00 to FF."));
  }
  filling_ = true;
  showByte(offset);
  filling_ = false;
}

// A byte of a protected or EPROM-mode page is not typed into: the write would be refused.
bool MemoryPanel::editable(size_t offset) const {
  const size_t page = layout_ ? offset / layout_->pageSize : 0;
  return page >= pages_.size() || pages_[page] == PageProtection::Open;
}

QString MemoryPanel::SuggestedSaveName() const {
  const QString device = name_.isEmpty() ? QString::fromStdString(RomCodeText(code_)) : name_;
  return SuggestedFileName(device, QDateTime::currentDateTime(), QStringLiteral("bin"));
}

// A byte is edited while it differs from what the device gave, or when nothing was read.
void MemoryPanel::setByte(size_t offset, uint8_t byte) {
  shown_[offset] = byte;
  edited_[offset] = offset >= read_.size() || byte != read_[offset];
}

void MemoryPanel::showSummary() {
  if (!layout_) {
    Summary->setText(QString());
    return;
  }
  QString text = QStringLiteral("%1: %2 bytes in %3 pages of %4.")
                     .arg(QLatin1String(layout_->part))
                     .arg(layout_->size)
                     .arg(layout_->pageCount())
                     .arg(layout_->pageSize);
  QStringList protectedPages;
  QStringList epromPages;
  for (size_t page = 0; page < pages_.size(); ++page) {
    if (pages_[page] == PageProtection::WriteProtected) protectedPages << QString::number(page);
    if (pages_[page] == PageProtection::EpromMode) epromPages << QString::number(page);
  }
  if (!protectedPages.isEmpty())
    text += QStringLiteral(" Write-protected: page %1; a write there is refused.").arg(protectedPages.join(", "));
  if (!epromPages.isEmpty())
    text += QStringLiteral(" In EPROM mode (bits can only be cleared): page %1.").arg(epromPages.join(", "));
  if (!layout_->writable()) text += ' ' + QString::fromUtf8(kEpromNotProgrammableText);
  Summary->setText(text);
  WriteButton->setEnabled(layout_->writable());
  LoadButton->setEnabled(layout_->writable());
}

void MemoryPanel::setBusy(bool busy) {
  const bool writable = layout_ && layout_->writable();
  ReadButton->setEnabled(!busy);
  WriteButton->setEnabled(!busy && writable);
  LoadButton->setEnabled(!busy && writable);
}

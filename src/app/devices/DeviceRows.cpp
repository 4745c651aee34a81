#include "DeviceRows.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QStyle>
#include <QTreeWidget>

#include "DeviceLog.h"
#include "FamilyTable.h"
#include "ReadSlotHold.h"

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// "Outside its alarm limits: 70 to 75 °C", in the unit shown.
QString alarmText(const DeviceReading* reading, TemperatureUnit unit) {
  const auto shown = [unit](int celsius) { return text(unit.valueText(std::to_string(celsius))); };
  const QString limits = reading && reading->config
                             ? QStringLiteral(": %1 to %2 %3")
                                   .arg(shown(reading->config->lowCelsius), shown(reading->config->highCelsius),
                                        text(unit.symbol()))
                             : QString();
  return QStringLiteral("Outside its alarm limits") + limits;
}

// What each column usually holds: its width at first, before the user sets it.
const char* const kTypicalText[DeviceRows::ColumnCount] = {
    "Boiler", "28EE94F72716018D", "DS2401, DS1990A", "correct", "00:00:00.000",
    "00:00:00.000", "present", "-10.0625 °C", "external", "30–39 µs"};

}  // namespace

DeviceRows::DeviceRows(QTreeWidget& list, NameOf nameOf) : list_(list), nameOf_(std::move(nameOf)) {
  list_.setColumnCount(ColumnCount);
  list_.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("ROM code"), QStringLiteral("Family"),
                         QStringLiteral("CRC"), QStringLiteral("First seen"), QStringLiteral("Last seen"),
                         QStringLiteral("State"), QStringLiteral("Reading"), QStringLiteral("Power"),
                         QStringLiteral("Margin")});
  list_.setRootIsDecorated(false);
  list_.setUniformRowHeights(true);  // one line a row: no row measured at each change
  // The alarm mark as tall as the text: the rows' one height is not set by an icon.
  const int line = list_.fontMetrics().height();
  list_.setIconSize(QSize(line, line));
  list_.setSelectionMode(QAbstractItemView::ExtendedSelection);
  fitColumns();
}

void DeviceRows::editNamesInPlace(NameEdited edited) {
  list_.setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* rename = new QAction(&list_);
  rename->setShortcut(Qt::Key_F2);
  rename->setShortcutContext(Qt::WidgetShortcut);
  list_.addAction(rename);
  QObject::connect(rename, &QAction::triggered, &list_, [this] { editCurrentName(); });
  QObject::connect(&list_, &QTreeWidget::itemDoubleClicked, &list_, [this](QTreeWidgetItem* item, int column) {
    if (column == NameColumn) list_.editItem(item, NameColumn);
  });
  QObject::connect(&list_, &QTreeWidget::itemChanged, &list_,
                   [this, edited = std::move(edited)](QTreeWidgetItem* item, int column) {
                     if (column != NameColumn) return;
                     if (const auto code = codeAt(list_.indexOfTopLevelItem(item)))
                       edited(*code, item->text(NameColumn).toStdString());
                   });
}

void DeviceRows::editCurrentName() {
  if (QTreeWidgetItem* item = list_.currentItem()) list_.editItem(item, NameColumn);
}

// Widths the user sets stay as they are whatever rows come: none is fitted to its contents.
void DeviceRows::fitColumns() {
  QHeaderView& header = *list_.header();
  header.setSectionResizeMode(QHeaderView::Interactive);
  // The Reading takes what the others leave: a battery monitor's is long.
  header.setStretchLastSection(false);
  header.setSectionResizeMode(ReadingColumn, QHeaderView::Stretch);
  const int padding = 2 * list_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list_) + 8;
  for (int column = 0; column < ColumnCount; ++column) {
    int width = list_.fontMetrics().horizontalAdvance(QString::fromUtf8(kTypicalText[column])) + padding;
    if (column == ReadingColumn) width += list_.iconSize().width() + padding / 2;
    header.resizeSection(column, std::max(width, header.sectionSizeHint(column)));
  }
}

void DeviceRows::setInAlarm(const RomCode& code, bool inAlarm) {
  if (inAlarm)
    alarms_.insert(code);
  else
    alarms_.erase(code);
}

void DeviceRows::show(const std::vector<WatchedDevice>& devices,
                      const std::map<RomCode, DeviceReading>& readings) {
  std::vector<const WatchedDevice*> shown;
  for (const WatchedDevice& device : devices)
    if (!onlyInAlarm_ || inAlarm(device.code)) shown.push_back(&device);
  while (list_.topLevelItemCount() > static_cast<int>(shown.size()))
    delete list_.takeTopLevelItem(list_.topLevelItemCount() - 1);
  while (list_.topLevelItemCount() < static_cast<int>(shown.size())) {
    auto* item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    list_.addTopLevelItem(item);
  }
  codes_.clear();
  for (size_t row = 0; row < shown.size(); ++row) {
    const auto reading = readings.find(shown[row]->code);
    showRow(*list_.topLevelItem(static_cast<int>(row)), *shown[row],
            reading == readings.end() ? nullptr : &reading->second);
    codes_.push_back(shown[row]->code);
  }
  list_.viewport()->update();
}

void DeviceRows::showRow(QTreeWidgetItem& item, const WatchedDevice& device, const DeviceReading* read) {
  item.setText(NameColumn, text(nameOf_(device.code)));
  item.setText(RomCodeColumn, text(RomCodeText(device.code)));
  // The part, short enough to leave the Reading in view; the whole name on pointing.
  const FamilyEntry* family = FindFamily(device.code[0]);
  item.setText(FamilyColumn, family ? QString::fromUtf8(family->parts) : text(FamilyText(device.code[0])));
  item.setToolTip(FamilyColumn, text(FamilyName(device.code[0])));
  item.setText(CrcColumn, device.crcCorrect ? QStringLiteral("correct") : QStringLiteral("wrong"));
  const auto firstSeen = firstSeen_.try_emplace(device.code, device.firstSeen).first;
  firstSeen->second = std::min(firstSeen->second, device.firstSeen);
  item.setText(FirstSeenColumn, text(LocalClockText(firstSeen->second)));
  item.setText(LastSeenColumn, text(LocalClockText(device.lastSeen)));
  item.setText(StateColumn, device.present ? QStringLiteral("present") : QStringLiteral("gone"));
  item.setText(ReadingColumn, read ? text(unit_.inText(DeviceReadingText(*read))) : QString());
  const bool alarm = inAlarm(device.code);
  item.setIcon(ReadingColumn, alarm ? list_.style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
  // A long reading is cut short in its column: the whole of it on pointing.
  item.setToolTip(ReadingColumn, alarm ? alarmText(read, unit_) : item.text(ReadingColumn));
  item.setText(PowerColumn, read ? text(PowerSupplyText(*read)) : QString());
  const auto margin = ShorterHold(device.shortestHold, read ? read->shortestHold : std::nullopt);
  item.setText(MarginColumn, margin ? text(HoldRangeText(*margin)) : QString());
  item.setToolTip(MarginColumn, margin ? text(HoldTooltipText(*margin)) : QString());
}

std::optional<RomCode> DeviceRows::current() const {
  return list_.currentItem() ? codeAt(list_.indexOfTopLevelItem(list_.currentItem())) : std::nullopt;
}

std::optional<RomCode> DeviceRows::codeAt(int row) const {
  if (row < 0 || row >= static_cast<int>(codes_.size())) return std::nullopt;
  return codes_[static_cast<size_t>(row)];
}

QString DeviceRows::rowText(const QTreeWidgetItem& item, int column) const {
  if (column >= 0) return item.text(column);
  QStringList cells;
  for (int c = 0; c < list_.columnCount(); ++c) cells << item.text(c);
  return cells.join('\t');
}

QStringList DeviceRows::selected(int column) const {
  QStringList lines;
  for (int row = 0; row < list_.topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = list_.topLevelItem(row);
    if (item->isSelected()) lines << rowText(*item, column);
  }
  if (lines.isEmpty() && list_.currentItem()) lines << rowText(*list_.currentItem(), column);
  return lines;
}

void DeviceRows::copySelected(int column) const {
  const QStringList lines = selected(column);
  if (!lines.isEmpty()) QGuiApplication::clipboard()->setText(lines.join('\n'));
}

void DeviceRows::copyBusPaths() const {
  QStringList paths;
  for (const QString& code : selected(RomCodeColumn))
    for (const RomCode& device : codes_)
      if (text(RomCodeText(device)) == code) paths << text(BusPathText(device));
  if (!paths.isEmpty()) QGuiApplication::clipboard()->setText(paths.join('\n'));
}

#include "DevicesWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QSplitter>
#include <QStyle>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#include "ContextMenuKey.h"
#include "CopyKeyFilter.h"
#include "DeviceLog.h"
#include "DevicePane.h"
#include "DevicesPlacement.h"
#include "FamilyProperties.h"
#include "FamilyTable.h"
#include "HexText.h"
#include "SuggestedFileName.h"
#include "SwitchProperties.h"
#include "IniFileSystem.h"
#include "KnownBusSearch.h"
#include "LogView.h"
#include "ReadingChartBox.h"
#include "ServerSettings.h"
#include "TApplication.h"
#include "TComPort.h"
#include "TemperatureUnitChoice.h"
#include "WholeFileSave.h"
#include "WireAccess.h"

namespace {

enum Column { NameColumn, RomCodeColumn, FamilyColumn, CrcColumn, FirstSeenColumn, LastSeenColumn,
              StateColumn, ReadingColumn, PowerColumn, MarginColumn, ColumnCount };
const QSize kDefaultSize(1100, 720);  // every column, the pane and the chart in view at first
const QString kCelsius = QStringLiteral("°C");

QString text(const std::string& s) { return QString::fromStdString(s); }

// A family's measured values have a line each, named "device value", in the plot of its
// unit: a battery monitor's temperature beside the thermometers', volts, humidity, and
// the counters' counts. A switch's levels are states, not quantities.
std::optional<ReadingChartBox::LineId> chartLineOf(const RomCode& code, const PropertyValue& value) {
  const FamilyProperty* property = FindFamilyProperty(code[0], value.name);
  if (!value.ok() || !property || property->writable || IsSwitchFamily(code[0])) return std::nullopt;
  if (property->type == PropertyType::Text) return std::nullopt;
  const QString unit = *property->unit ? QString::fromUtf8(property->unit) : QStringLiteral("counts");
  return ReadingChartBox::LineId{text(RomCodeText(code)), QString::fromStdString(value.name), unit};
}

// A read of one family's devices that found no thermometer says which family it looked at.
std::string readingSummary(const BusReading& reading, SearchScope scope) {
  if (reading.outcome == BusReadOutcome::NoThermometer && scope.kind == SearchScope::Kind::Family)
    return "No thermometer of family " + HexText(scope.family) + " on the bus.";
  return BusReadingSummaryText(reading);
}

// "Outside its alarm limits: 70 to 75 °C", in the unit shown.
QString alarmText(const DeviceReading& reading, TemperatureUnit unit) {
  const auto shown = [unit](int celsius) { return text(unit.valueText(std::to_string(celsius))); };
  const QString limits = reading.config ? QStringLiteral(": %1 to %2 %3")
                                              .arg(shown(reading.config->lowCelsius), shown(reading.config->highCelsius),
                                                   text(unit.symbol()))
                                        : QString();
  return QStringLiteral("Outside its alarm limits") + limits;
}

}  // namespace

DevicesWindow::DevicesWindow(TComPort& port, WireAccess& wire, TApplication& application,
                             std::string iniPath, QWidget* parent)
    : QWidget(parent, Qt::Window),
      application_(application),
      iniPath_(std::move(iniPath)),
      queue_(port, wire),
      names_(iniPath_),
      watchTicker_([this] { guarded(&DevicesWindow::watchTick); }),
      savePathChooser_([](QWidget* parent) {
        return QFileDialog::getSaveFileName(
            parent, QStringLiteral("Save log"),
            SuggestedFileName(QStringLiteral("Devices"), QDateTime::currentDateTime(), QStringLiteral("csv")),
            QStringLiteral("CSV files (*.csv);;All files (*)"));
      }),
      chartPathChooser_([](QWidget* parent) {
        return QFileDialog::getSaveFileName(
            parent, QStringLiteral("Save chart"),
            SuggestedFileName(QStringLiteral("Chart"), QDateTime::currentDateTime(), QStringLiteral("png")),
            QStringLiteral("PNG images (*.png);;SVG drawings (*.svg)"));
      }) {
  setWindowTitle(QStringLiteral("Devices"));
  createControls();
  createActions();
  // On a screen smaller than the default size, the screen's available area instead.
  resize(screen() ? kDefaultSize.boundedTo(screen()->availableGeometry().size()) : kDefaultSize);
  // Before the first show creates the native window, which takes the size it has then.
  application_.Guard([this] { LoadDevicesPlacement(*this, iniPath_); });
  application_.Guard([this] { loadNames(); });
  connect(&queue_, &BusWorkQueue::searchFinished, this, [this](const DeviceSearchRun& run) {
    application_.Guard([&] { searchFinished(run); });
  });
  connect(&queue_, &BusWorkQueue::operationEnded, this, &DevicesWindow::BusOperationEnded);
  // The watch's next turn when the wire is free again and the queue's work has had its own.
  connect(&queue_, &BusWorkQueue::operationEnded, this, [this] {
    if (watchTicker_.active() && !queue_.running()) watchTicker_.next();
  });
  // A device touched to the reader is told as soon as the search finds it.
  connect(&queue_.runner(), &DeviceSearchRunner::newDevices, this, [this](const std::vector<FoundDevice>& found) {
    application_.Guard([&] {
      logEvents(watcher_.announce(found, clock_()));
      showDevices();
    });
  });
}

// The worker may still use the port: the queue stops it before anything else goes.
DevicesWindow::~DevicesWindow() { watchTicker_.stop(); }

void DevicesWindow::createControls() {
  DeviceList = new QTreeWidget;
  DeviceList->setColumnCount(ColumnCount);
  DeviceList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("ROM code"), QStringLiteral("Family"),
                               QStringLiteral("CRC"), QStringLiteral("First seen"),
                               QStringLiteral("Last seen"), QStringLiteral("State"),
                               QStringLiteral("Reading"), QStringLiteral("Power"),
                               QStringLiteral("Margin")});
  DeviceList->setRootIsDecorated(false);
  DeviceList->setUniformRowHeights(true);  // one line a row: no row measured at each change
  // The alarm mark as tall as the text: the rows' one height is not set by an icon.
  const int line = DeviceList->fontMetrics().height();
  DeviceList->setIconSize(QSize(line, line));
  DeviceList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DeviceList->setContextMenuPolicy(Qt::CustomContextMenu);
  DeviceList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  DeviceList->setEditTriggers(QAbstractItemView::NoEditTriggers);  // the name only, below
  auto* rename = new QAction(DeviceList);
  rename->setShortcut(Qt::Key_F2);
  rename->setShortcutContext(Qt::WidgetShortcut);
  DeviceList->addAction(rename);
  connect(rename, &QAction::triggered, this, [this] { guarded(&DevicesWindow::NameClick); });
  connect(DeviceList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
    if (column == NameColumn) DeviceList->editItem(item, NameColumn);
  });
  connect(DeviceList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    application_.Guard([&] { nameEdited(item, column); });
  });
  connect(DeviceList, &QTreeWidget::currentItemChanged, this,
          [this] { application_.Guard([this] { showSelected(); }); });
  // Called from the panels' own handlers: the error box stands guard for them.
  Pane = new DevicePane([this](DevicePanel::BusWork work, std::function<void(const QString&)> failed) {
    application_.Guard([&] {
      queue_.runner().setAdapter(ReadAdapterSettings(iniPath_));
      queue_.submit(std::move(work), std::move(failed));
    });
  });
  DeviceList->installEventFilter(new CopyKeyFilter(this, [this] { guarded(&DevicesWindow::CopyRowsClick); }));

  SearchButton = new QPushButton(QStringLiteral("Search"));
  FamilyFilter = new QComboBox;
  FamilyFilter->addItem(QStringLiteral("All families"), -1);
  for (int family = 0; family < 256; ++family)
    if (const FamilyEntry* entry = FindFamily(static_cast<uint8_t>(family)))
      FamilyFilter->addItem(QStringLiteral("%1 %2").arg(family, 2, 16, QLatin1Char('0')).toUpper().arg(
                                QLatin1String(entry->parts)),
                            family);
  FamilyFilter->setToolTip(QStringLiteral("The family every search lists"));
  FamilyFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FamilyFilter->setMinimumContentsLength(12);
  AlarmsButton = new QPushButton(QStringLiteral("&Alarms"));
  WatchButton = new QPushButton(QStringLiteral("Watch"));
  WatchButton->setCheckable(true);
  ReadButton = new QPushButton(QStringLiteral("Read"));
  ReadEvery = new QSpinBox;
  ReadEvery->setRange(0, 3600);
  ReadEvery->setSpecialValueText(QStringLiteral("off"));
  ReadEvery->setSuffix(QStringLiteral(" s"));
  auto* readEveryLabel = new QLabel(QStringLiteral("Read &every"));
  readEveryLabel->setBuddy(ReadEvery);
  ChartButton = new QPushButton(QStringLiteral("C&hart"));
  ChartButton->setCheckable(true);
  ChartButton->setChecked(true);
  SaveChartButton = new QPushButton(QStringLiteral("Save &chart..."));
  SaveLogButton = new QPushButton(QStringLiteral("Save log..."));
  Units = new TemperatureUnitChoice(iniPath_);
  auto* unitsLabel = new QLabel(QStringLiteral("Uni&ts:"));
  unitsLabel->setBuddy(Units);
  Chart = new ReadingChartBox(iniPath_);
  Chart->setTemperatureUnit(Units->unit());
  Log = new LogView;
  Log->setTabChangesFocus(true);
  Log->setMaximumBlockCount(10000);  // a watch left on for days stays small
  LastSearch = new QLabel;
  LastSearch->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Serving = new QLabel;
  Serving->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SearchButton);
  buttons->addWidget(FamilyFilter);
  buttons->addWidget(WatchButton);
  buttons->addWidget(ReadButton);
  buttons->addWidget(readEveryLabel);
  buttons->addWidget(ReadEvery);
  buttons->addWidget(AlarmsButton);
  buttons->addStretch();
  auto* saving = new QHBoxLayout;  // a row of its own, so that the window can be narrow
  saving->addWidget(ChartButton);
  saving->addWidget(SaveChartButton);
  saving->addWidget(unitsLabel);
  saving->addWidget(Units);
  saving->addStretch();
  saving->addWidget(SaveLogButton);
  auto* layout = new QVBoxLayout(this);
  auto* listAndPane = new QSplitter(Qt::Horizontal);
  listAndPane->addWidget(DeviceList);
  listAndPane->addWidget(Pane);
  listAndPane->setStretchFactor(0, 3);
  listAndPane->setStretchFactor(1, 1);
  listAndPane->setChildrenCollapsible(false);
  layout->addWidget(listAndPane, 3);
  layout->addLayout(buttons);
  layout->addWidget(Chart, 3);
  layout->addLayout(saving);
  layout->addWidget(Log, 2);
  layout->addWidget(LastSearch);
  layout->addWidget(Serving);

  setTabOrder(DeviceList, SearchButton);
  setTabOrder(SearchButton, FamilyFilter);
  setTabOrder(FamilyFilter, WatchButton);
  setTabOrder(WatchButton, ReadButton);
  setTabOrder(ReadButton, ReadEvery);
  setTabOrder(ReadEvery, AlarmsButton);
  setTabOrder(AlarmsButton, ChartButton);
  setTabOrder(ChartButton, SaveChartButton);
  setTabOrder(SaveChartButton, Units);
  setTabOrder(Units, SaveLogButton);
  setTabOrder(SaveLogButton, Log);
  setTabOrder(Log, Chart->Span);
  setTabOrder(Chart->Span, Chart->ResetZoomButton);

  connect(SearchButton, &QPushButton::clicked, this, [this] { guarded(&DevicesWindow::SearchClick); });
  connect(WatchButton, &QPushButton::toggled, this,
          [this](bool checked) { application_.Guard([&] { WatchToggled(checked); }); });
  connect(ReadButton, &QPushButton::clicked, this, [this] { guarded(&DevicesWindow::ReadClick); });
  connect(AlarmsButton, &QPushButton::clicked, this, [this] { guarded(&DevicesWindow::AlarmsClick); });
  connect(FamilyFilter, &QComboBox::currentIndexChanged, this,
          [this] { guarded(&DevicesWindow::filterChanged); });
  connect(Units, &QComboBox::currentIndexChanged, this, [this] { guarded(&DevicesWindow::unitChanged); });
  connect(SaveLogButton, &QPushButton::clicked, this,
          [this] { guarded(&DevicesWindow::SaveLogClick); });
  connect(ChartButton, &QPushButton::toggled, Chart, &QWidget::setVisible);
  connect(SaveChartButton, &QPushButton::clicked, this,
          [this] { guarded(&DevicesWindow::SaveChartClick); });
  connect(DeviceList, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { application_.Guard([&] { showContextMenu(at); }); });
}

void DevicesWindow::createActions() {
  const auto add = [this](const QKeySequence& key, std::function<void()> handler) {
    auto* action = new QAction(this);
    action->setShortcut(key);
    addAction(action);
    connect(action, &QAction::triggered, this,
            [this, handler] { application_.Guard(handler); });
  };
  add(Qt::Key_F5, [this] {
    if (SearchButton->isEnabled()) SearchClick();
  });
  add(Qt::Key_F6, [this] { WatchButton->toggle(); });
  add(Qt::Key_F9, [this] { ReadClick(); });
  add(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveLogClick(); });
  add(Qt::Key_F1, [this] {
    const bool inPane = Pane->isAncestorOf(QApplication::focusWidget());
    const DevicePanel* panel = Pane->currentPanel();
    const bool inPanel = panel && panel->isAncestorOf(QApplication::focusWidget());
    application_.HelpContext(inPanel ? panel->helpContext() : inPane ? kPaneHelpContext : kHelpContext);
  });
  new ContextMenuKey(this);
}

void DevicesWindow::guarded(void (DevicesWindow::*handler)()) {
  application_.Guard([this, handler] { (this->*handler)(); });
}

void DevicesWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  DeviceList->setFocus();
}

// Stops the watch and waits for a running search, so that the port is free for
// whatever closes next; the place is kept whatever the settings file says.
void DevicesWindow::closeEvent(QCloseEvent* event) {
  stopWatch();
  if (queue_.running()) {
    queue_.stopAndJoin();
    showButtonsIdle();
  }
  if (isVisible()) application_.Guard([this] { SaveDevicesPlacement(*this, iniPath_); });
  event->accept();
}

// Search, or stop the search that runs.
void DevicesWindow::SearchClick() {
  if (queue_.searchBusy()) {
    queue_.stopSearch();
    return;
  }
  startRun(false, false, filterScope());
}

// Read, or stop the search or read that runs. While watching, the watch's next turn reads.
void DevicesWindow::ReadClick() {
  if (WatchButton->isChecked()) {
    readRequested_ = true;
    watchTick();
    return;
  }
  if (queue_.searchBusy()) {
    queue_.stopSearch();
    return;
  }
  startRun(false, true, filterScope());
}

// Converts every thermometer, then lists the devices that answer the alarm search.
void DevicesWindow::AlarmsClick() {
  if (WatchButton->isChecked() || queue_.searchBusy()) return;
  startRun(false, false, SearchScope::alarm());
}

SearchScope DevicesWindow::filterScope() const {
  const int family = FamilyFilter->currentData().toInt();
  return family < 0 ? SearchScope{} : SearchScope::ofFamily(static_cast<uint8_t>(family));
}

// The list holds what the searches list: a new family starts it afresh.
void DevicesWindow::filterChanged() {
  watcher_.clear();
  knownBus_.clear();
  alarmList_.reset();
  showDevices();
}

// What is shown is shown again in the new unit; what is kept stays in °C.
void DevicesWindow::unitChanged() {
  Units->save();
  Chart->setTemperatureUnit(Units->unit());
  showDevices();
}

void DevicesWindow::WatchToggled(bool checked) {
  SearchButton->setEnabled(!checked);  // the watch does the searching
  AlarmsButton->setEnabled(!checked && !queue_.searchBusy());
  if (!checked) {
    watchTicker_.stop();
    queue_.stopSearch();
    return;
  }
  lastReadStarted_.reset();  // a watch with reads starts with one
  knownBus_.clear();  // and with a search of the whole bus
  watchTicker_.start();
}

// A search, or a read when one is asked for or "Read every" says one is due.
// The queue gives the pane's and the clients' work its turns between searches; a run on
// the wire brings the next turn when it ends, a busy wire one soon.
void DevicesWindow::watchTick() {
  if (queue_.searchBusy()) return;
  startRun(true, readRequested_ || readDue(), filterScope());
  if (!queue_.searchBusy()) watchTicker_.next();
}

bool DevicesWindow::readDue() const {
  const std::chrono::seconds interval(ReadEvery->value());
  if (interval.count() == 0) return false;  // "off"
  return !lastReadStarted_ || std::chrono::steady_clock::now() - *lastReadStarted_ >= interval;
}

// A watch tick finding the wire busy simply waits for the next one.
void DevicesWindow::startRun(bool fromWatch, bool readThermometers, SearchScope scope) {
  // A watch over the whole bus verifies what it found last; a family's search walks
  // only that family's branch.
  const bool wholeBus = scope.kind == SearchScope::Kind::All;
  queue_.runner().setAdapter(ReadAdapterSettings(iniPath_));  // 1-Wire -> "Adapter..." may have changed it
  switch (queue_.startSearch(readThermometers, scope,
                             fromWatch && wholeBus ? knownBus_ : std::vector<RomCode>{})) {
    case BusWorkQueue::SearchStart::Busy:
      return;
    case BusWorkQueue::SearchStart::WireHeld:
      if (!fromWatch)
        LastSearch->setText(QStringLiteral("The port is busy: a command of the main window runs."));
      return;
    case BusWorkQueue::SearchStart::PortClosed:
      showProblem(QStringLiteral("The port is closed."));
      return;
    case BusWorkQueue::SearchStart::Started:
      break;
  }
  if (fromWatch) watchTicker_.started();
  alarmsRunning_ = scope.kind == SearchScope::Kind::Alarm;
  if (!fromWatch && !alarmsRunning_)
    (readThermometers ? ReadButton : SearchButton)->setText(QStringLiteral("Stop"));
  AlarmsButton->setEnabled(false);
  if (readThermometers) {
    lastReadStarted_ = std::chrono::steady_clock::now();
    readRequested_ = false;
  }
}

void DevicesWindow::showButtonsIdle() {
  SearchButton->setText(QStringLiteral("Search"));
  ReadButton->setText(QStringLiteral("Read"));
  AlarmsButton->setEnabled(!WatchButton->isChecked());
}

void DevicesWindow::searchFinished(const DeviceSearchRun& run) {
  showButtonsIdle();
  if (!run.result) {
    knownBus_.clear();
    showProblem(RunFailureText(run));
    return;
  }
  if (alarmsRunning_) return alarmsFinished(*run.result);
  alarmList_.reset();
  knownBus_ = KnownBus(*run.result);
  const auto events = watcher_.update(*run.result, clock_());
  logEvents(events);
  std::string summary = SearchSummaryText(*run.result);
  if (run.reading) {
    logReadings(*run.reading);
    summary += "; " + readingSummary(*run.reading, filterScope());
  }
  if (!run.adapterFound.empty()) summary = queue_.portName() + ": " + run.adapterFound + "; " + summary;
  const bool news = !events.empty() || run.reading || run.portError || !run.errorText.empty() ||
                    !run.adapterFound.empty();
  if (!watchTicker_.drawNow(news)) return;  // an unchanged bus is drawn every so often
  showDevices();
  LastSearch->setText(text(summary));
  if (run.portError || !run.errorText.empty()) showProblem(RunFailureText(run));  // during the read
}

void DevicesWindow::logEvents(const std::vector<DeviceEvent>& events) {
  for (const DeviceEvent& event : events)
    Log->appendPlainText(text(DeviceLogLine(event, nameOf(event.code), Units->unit())));
  events_.insert(events_.end(), events.begin(), events.end());
}

void DevicesWindow::logReadings(const BusReading& reading) {
  const auto now = clock_();
  for (const DeviceReading& device : reading.readings) {
    readings_[device.code] = device;
    const QString code = text(RomCodeText(device.code));
    if (device.reading.kind == ReadingKind::Temperature)
      Chart->addReading({code, {}, kCelsius}, legendOf(device.code), now, device.reading.celsius());
    if (device.family)
      for (const PropertyValue& value : device.family->values)
        if (const auto line = chartLineOf(device.code, value))
          Chart->addReading(*line, legendOf(device.code), now, QString::fromStdString(value.text).toDouble());
    const DeviceEvent event = ReadingEvent(now, device);
    Log->appendPlainText(text(DeviceLogLine(event, nameOf(device.code), Units->unit())));
    events_.push_back(event);
  }
}

// The list shows only the devices that answered, until the next search; the
// watch's record of the bus stays as it was.
void DevicesWindow::alarmsFinished(const SearchResult& result) {
  if (result.outcome != SearchOutcome::Devices) {
    LastSearch->setText(text(SearchSummaryText(result)));
    return;
  }
  const auto now = clock_();
  std::vector<WatchedDevice> alarms;
  for (const FoundDevice& found : result.devices) {
    WatchedDevice device{found.code, found.crcCorrect, now, now, true, 0, found.shortestHold};
    for (const WatchedDevice& known : watcher_.devices())
      if (known.code == found.code) device.firstSeen = known.firstSeen;
    alarms.push_back(device);
  }
  alarmList_ = std::move(alarms);
  showDevices();
  const size_t count = result.devices.size();
  LastSearch->setText(count == 0 ? QStringLiteral("No device is in alarm.")
                                 : QStringLiteral("In alarm: %1").arg(text(SearchSummaryText(result))));
}

void DevicesWindow::ServeBus(bool on) {
  server_.reset();
  Serving->hide();
  if (!on) return;
  server_ = StartServer(queue_, ReadServerSettings(iniPath_), [this] { return names_.all(); });
  const auto show = [this] { Serving->setText(text(ServingText(*server_))); };
  connect(server_.get(), &OwServer::clientsChanged, this, show);
  show();
  Serving->show();
}

// The port cannot be used: the watch would only fail again.
void DevicesWindow::showProblem(const QString& problem) {
  const bool watching = WatchButton->isChecked();
  stopWatch();
  LastSearch->setText(watching ? problem + QStringLiteral(" The watch is stopped.") : problem);
}

void DevicesWindow::stopWatch() {
  watchTicker_.stop();
  const QSignalBlocker quiet(WatchButton);
  WatchButton->setChecked(false);
  SearchButton->setEnabled(true);
  AlarmsButton->setEnabled(!queue_.searchBusy());
  queue_.stopSearch();
}

// Rows stay where they are, so that a selection survives the watch's updates.
void DevicesWindow::showDevices() {
  const auto& devices = alarmList_ ? *alarmList_ : watcher_.devices();
  const QSignalBlocker quiet(DeviceList);  // no edits, no new selection while filling
  while (DeviceList->topLevelItemCount() > static_cast<int>(devices.size()))
    delete DeviceList->takeTopLevelItem(DeviceList->topLevelItemCount() - 1);
  while (DeviceList->topLevelItemCount() < static_cast<int>(devices.size())) {
    auto* item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    DeviceList->addTopLevelItem(item);
  }
  rowCodes_.clear();
  // The columns are fitted to their contents once, not at every cell: that measures them all.
  DeviceList->header()->setSectionResizeMode(QHeaderView::Interactive);
  for (size_t row = 0; row < devices.size(); ++row) {
    showRow(*DeviceList->topLevelItem(static_cast<int>(row)), devices[row]);
    rowCodes_.push_back(devices[row].code);
  }
  DeviceList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  DeviceList->viewport()->update();
  showSelected();
}

void DevicesWindow::showRow(QTreeWidgetItem& item, const WatchedDevice& device) {
  item.setText(NameColumn, text(nameOf(device.code)));
  item.setText(RomCodeColumn, text(RomCodeText(device.code)));
  // The part, short enough to leave the Reading in view; the whole name on pointing.
  const FamilyEntry* family = FindFamily(device.code[0]);
  item.setText(FamilyColumn, family ? QString::fromUtf8(family->parts) : text(FamilyText(device.code[0])));
  item.setToolTip(FamilyColumn, text(FamilyName(device.code[0])));
  item.setText(CrcColumn, device.crcCorrect ? QStringLiteral("correct") : QStringLiteral("wrong"));
  item.setText(FirstSeenColumn, text(LocalClockText(device.firstSeen)));
  item.setText(LastSeenColumn, text(LocalClockText(device.lastSeen)));
  item.setText(StateColumn, device.present ? QStringLiteral("present") : QStringLiteral("gone"));
  const auto reading = readings_.find(device.code);
  const DeviceReading* read = reading == readings_.end() ? nullptr : &reading->second;
  item.setText(ReadingColumn, read ? text(Units->unit().inText(DeviceReadingText(*read))) : QString());
  const bool inAlarm = read && read->inAlarm;
  item.setIcon(ReadingColumn, inAlarm ? DeviceList->style()->standardIcon(QStyle::SP_MessageBoxWarning)
                                      : QIcon());
  item.setToolTip(ReadingColumn, inAlarm ? alarmText(*read, Units->unit()) : QString());
  item.setText(PowerColumn, read ? text(PowerSupplyText(*read)) : QString());
  const auto margin = ShorterHold(device.shortestHold, read ? read->shortestHold : std::nullopt);
  item.setText(MarginColumn, margin ? text(HoldRangeText(*margin)) : QString());
  item.setToolTip(MarginColumn, margin ? text(HoldTooltipText(*margin)) : QString());
}

// The pane follows the current row, and is told again of its device's news.
void DevicesWindow::showSelected() {
  const int row = DeviceList->currentItem() ? DeviceList->indexOfTopLevelItem(DeviceList->currentItem()) : -1;
  if (row < 0 || row >= static_cast<int>(rowCodes_.size())) return Pane->showDevice(std::nullopt);
  PaneDevice device{.code = rowCodes_[static_cast<size_t>(row)], .name = text(nameOf(rowCodes_[static_cast<size_t>(row)]))};
  device.unit = Units->unit();
  if (const auto read = readings_.find(device.code); read != readings_.end()) device.reading = read->second;
  const auto& devices = alarmList_ ? *alarmList_ : watcher_.devices();
  for (const WatchedDevice& watched : devices)
    if (watched.code == device.code)
      device.margin = ShorterHold(watched.shortestHold, device.reading ? device.reading->shortestHold : std::nullopt);
  Pane->showDevice(device);
}

void DevicesWindow::NameClick() {
  if (QTreeWidgetItem* item = DeviceList->currentItem()) DeviceList->editItem(item, NameColumn);
}

// A name that cannot be kept, or a file that cannot be written, gives the error box
// and the old name back.
void DevicesWindow::nameEdited(QTreeWidgetItem* item, int column) {
  if (column != NameColumn) return;
  const int row = DeviceList->indexOfTopLevelItem(item);
  if (row < 0 || row >= static_cast<int>(rowCodes_.size())) return;
  const RomCode code = rowCodes_[static_cast<size_t>(row)];
  const std::string name = item->text(NameColumn).toStdString();
  if (name == nameOf(code)) return;
  try {
    names_.setName(code, name);
  } catch (...) {
    showDevices();
    throw;
  }
  if (name.empty())
    nameList_.erase(code);
  else
    nameList_[code] = name;
  Chart->setLegend(text(RomCodeText(code)), legendOf(code));
  showDevices();
}

void DevicesWindow::loadNames() { nameList_ = names_.all(); }

std::string DevicesWindow::nameOf(const RomCode& code) const {
  const auto found = nameList_.find(code);
  return found == nameList_.end() ? std::string() : found->second;
}

QString DevicesWindow::legendOf(const RomCode& code) const {
  const std::string name = nameOf(code);
  return text(name.empty() ? RomCodeText(code) : name);
}

// One column of a row, or (column < 0) all of its columns separated by tabs.
QString DevicesWindow::rowText(const QTreeWidgetItem& item, int column) const {
  if (column >= 0) return item.text(column);
  QStringList cells;
  for (int c = 0; c < DeviceList->columnCount(); ++c) cells << item.text(c);
  return cells.join('\t');
}

// The selected rows in list order; the current row when none is selected.
QStringList DevicesWindow::selectedRows(int column) const {
  QStringList lines;
  for (int row = 0; row < DeviceList->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = DeviceList->topLevelItem(row);
    if (item->isSelected()) lines << rowText(*item, column);
  }
  if (lines.isEmpty() && DeviceList->currentItem())
    lines << rowText(*DeviceList->currentItem(), column);
  return lines;
}

void DevicesWindow::CopyRowsClick() {
  const QStringList rows = selectedRows(-1);
  if (!rows.isEmpty()) QGuiApplication::clipboard()->setText(rows.join('\n'));
}

void DevicesWindow::CopyRomCodeClick() {
  const QStringList codes = selectedRows(RomCodeColumn);
  if (!codes.isEmpty()) QGuiApplication::clipboard()->setText(codes.join('\n'));
}

void DevicesWindow::CopyBusPathClick() {
  QStringList paths;
  for (const QString& code : selectedRows(RomCodeColumn)) {
    for (const RomCode& device : rowCodes_)
      if (text(RomCodeText(device)) == code) paths << text(BusPathText(device));
  }
  if (!paths.isEmpty()) QGuiApplication::clipboard()->setText(paths.join('\n'));
}

void DevicesWindow::showContextMenu(const QPoint& at) {
  QMenu menu(this);
  const bool hasRow = !selectedRows(RomCodeColumn).isEmpty();
  const auto add = [&](const QString& caption, void (DevicesWindow::*handler)()) {
    QAction* action = menu.addAction(caption);
    action->setEnabled(hasRow);
    connect(action, &QAction::triggered, this, [this, handler] { guarded(handler); });
  };
  add(QStringLiteral("&Name..."), &DevicesWindow::NameClick);
  add(QStringLiteral("Copy &ROM code"), &DevicesWindow::CopyRomCodeClick);
  add(QStringLiteral("Copy as &bus path"), &DevicesWindow::CopyBusPathClick);
  menu.exec(DeviceList->viewport()->mapToGlobal(at));
}

void DevicesWindow::SaveLogClick() {
  const QString path = savePathChooser_(this);
  if (path.isEmpty()) return;
  SaveWhole(path.toStdString(), DeviceLogCsv(events_, nameList_, Units->unit()), "log");
}

// PNG unless the name ends in .svg; a name without an ending gets .png.
void DevicesWindow::SaveChartClick() {
  QString path = chartPathChooser_(this);
  if (path.isEmpty()) return;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) path += QStringLiteral(".png");
  const QByteArray image = Chart->image(suffix == QLatin1String("svg") ? "svg" : "png");
  SaveWhole(path.toStdString(), image.toStdString(), "chart");
}

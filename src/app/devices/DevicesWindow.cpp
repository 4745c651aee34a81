#include "DevicesWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QSplitter>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ChartPoints.h"
#include "ContextMenuKey.h"
#include "CopyKeyFilter.h"
#include "DeviceLog.h"
#include "DevicePane.h"
#include "DevicesLayout.h"
#include "DevicesPlacement.h"
#include "FamilyChoiceBox.h"
#include "HexText.h"
#include "KnownBusSearch.h"
#include "SuggestedFileName.h"
#include "LogView.h"
#include "ReadingChartBox.h"
#include "ServerSettings.h"
#include "TApplication.h"
#include "TComPort.h"
#include "TemperatureUnitChoice.h"
#include "WholeFileSave.h"

namespace {

using Column = DeviceRows::Column;

QString text(const std::string& s) { return QString::fromStdString(s); }

// A read of one family's devices that found no thermometer says which family it looked at.
std::string readingSummary(const BusReading& reading, SearchScope scope) {
  if (reading.outcome == BusReadOutcome::NoThermometer && scope.kind == SearchScope::Kind::Family)
    return "No thermometer of family " + HexText(scope.family) + " on the bus.";
  return BusReadingSummaryText(reading);
}

}  // namespace

DevicesWindow::DevicesWindow(TComPort& port, WireAccess& wire, TApplication& application,
                             std::string iniPath, QWidget* parent)
    : QWidget(parent, Qt::Window),
      port_(port),
      application_(application),
      iniPath_(std::move(iniPath)),
      queue_(port, wire),
      names_(iniPath_),
      watchTicker_([this] { guarded(&DevicesWindow::watchTick); }),
      readInterval_([this] { guarded(&DevicesWindow::readEveryTick); }),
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
  application_.Guard([this] {
    LoadDevicesPlacement(*this, iniPath_);
    layout()->activate();  // the splitters as large as the window makes them
    layout_->load(iniPath_, Pane->sizeHint().height() + SearchButton->sizeHint().height() + 8);
  });
  application_.Guard([this] { names_.reload(); });
  AdapterChanged();
  connect(&queue_, &BusWorkQueue::searchFinished, this, [this](const DeviceSearchRun& run) {
    const bool opened = opening_ == Opening::Searching;
    if (opened) opening_ = Opening::Done;
    application_.Guard([&] { searchFinished(run); });
    if (opened && afterOpening_) guarded(std::exchange(afterOpening_, nullptr));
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
  rows_ = std::make_unique<DeviceRows>(*DeviceList, [this](const RomCode& code) { return names_.nameOf(code); });
  DeviceList->setContextMenuPolicy(Qt::CustomContextMenu);
  rows_->editNamesInPlace([this](const RomCode& code, const std::string& name) {
    application_.Guard([&] { nameEdited(code, name); });
  });
  connect(DeviceList, &QTreeWidget::currentItemChanged, this,
          [this] { application_.Guard([this] { showSelected(); }); });
  // Called from the panels' own handlers: the error box stands guard for them.
  Pane = new DevicePane([this](DevicePanel::BusWork work, std::function<void(const QString&)> failed) {
    application_.Guard([&] { queue_.submit(std::move(work), std::move(failed)); });
  });
  DeviceList->installEventFilter(new CopyKeyFilter(this, [this] { guarded(&DevicesWindow::CopyRowsClick); }));

  SearchButton = new QPushButton(QStringLiteral("Search"));
  FamilyFilter = new FamilyChoiceBox;
  AlarmsButton = new QPushButton(QStringLiteral("&Alarms"));
  OnlyInAlarm = new QCheckBox(QStringLiteral("Only in alarm"));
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
  rows_->setUnit(Units->unit());
  auto* unitsLabel = new QLabel(QStringLiteral("Uni&ts:"));
  unitsLabel->setBuddy(Units);
  Chart = new ReadingChartBox(iniPath_, [this](const std::function<void()>& handler) { application_.Guard(handler); });
  Chart->setTemperatureUnit(Units->unit());
  Log = new LogView;
  Log->setTabChangesFocus(true);
  Log->setMaximumBlockCount(10000);  // a watch left on for days stays small
  LastSearch = new QLabel;
  LastSearch->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Serving = new QLabel;
  Serving->hide();

  layOut(readEveryLabel, unitsLabel);

  QWidget* const tabOrder[] = {DeviceList,   SearchButton,    FamilyFilter,  WatchButton, ReadButton,
                               ReadEvery,    AlarmsButton,    OnlyInAlarm,   ChartButton, SaveChartButton,
                               Units,        SaveLogButton,   Log,           Chart->Span, Chart->ResetZoomButton};
  for (size_t next = 1; next < std::size(tabOrder); ++next) setTabOrder(tabOrder[next - 1], tabOrder[next]);

  connect(SearchButton, &QPushButton::clicked, this, [this] { guarded(&DevicesWindow::SearchClick); });
  connect(WatchButton, &QPushButton::toggled, this,
          [this](bool checked) { application_.Guard([&] { WatchToggled(checked); }); });
  connect(ReadButton, &QPushButton::clicked, this, [this] { guarded(&DevicesWindow::ReadClick); });
  connect(AlarmsButton, &QPushButton::clicked, this, [this] { guarded(&DevicesWindow::AlarmsClick); });
  connect(OnlyInAlarm, &QCheckBox::toggled, this, [this](bool only) {
    rows_->setOnlyInAlarm(only);
    guarded(&DevicesWindow::showDevices);
  });
  connect(ReadEvery, &QSpinBox::valueChanged, this, [this](int seconds) {
    readInterval_.setSeconds(seconds);
    guarded(&DevicesWindow::readEveryChanged);
  });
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

// The list and the pane side by side over the buttons; under them the chart, then the
// log, each splitter's parts as large as the user drags them.
void DevicesWindow::layOut(QWidget* readEveryLabel, QWidget* unitsLabel) {
  auto* buttons = new QHBoxLayout;
  for (QWidget* widget : std::initializer_list<QWidget*>{SearchButton, FamilyFilter, WatchButton, ReadButton,
                                                         readEveryLabel, ReadEvery, AlarmsButton, OnlyInAlarm})
    buttons->addWidget(widget);
  buttons->addStretch();
  auto* saving = new QHBoxLayout;  // a row of its own, so that the window can be narrow
  saving->addWidget(ChartButton);
  saving->addWidget(SaveChartButton);
  saving->addWidget(unitsLabel);
  saving->addWidget(Units);
  saving->addStretch();
  saving->addWidget(SaveLogButton);
  ListAndPane = new QSplitter(Qt::Horizontal);
  ListAndPane->addWidget(DeviceList);
  ListAndPane->addWidget(Pane->inScrollArea());
  ListAndPane->setStretchFactor(0, 1);  // a wider window widens the list; the pane keeps its width
  ListAndPane->setStretchFactor(1, 0);
  ListAndPane->setChildrenCollapsible(false);
  auto* upper = new QWidget;
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->addWidget(ListAndPane, 1);
  upperLayout->addLayout(buttons);
  auto* lower = new QWidget;
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addLayout(saving);
  lowerLayout->addWidget(Log, 1);
  UpperAndChart = new QSplitter(Qt::Vertical);
  for (QWidget* part : {upper, static_cast<QWidget*>(Chart), lower}) UpperAndChart->addWidget(part);
  UpperAndChart->setStretchFactor(0, 3);
  UpperAndChart->setStretchFactor(1, 3);
  UpperAndChart->setStretchFactor(2, 2);
  UpperAndChart->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(UpperAndChart, 1);
  layout->addWidget(LastSearch);
  layout->addWidget(Serving);
  layout_ = std::make_unique<DevicesLayout>(*DeviceList->header(), *ListAndPane, *UpperAndChart);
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

// The first show lists the bus on an open port.
void DevicesWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  DeviceList->setFocus();
  if (opening_ != Opening::Due) return;
  opening_ = Opening::Done;
  if (!port_.Connected() || queue_.searchBusy()) return;
  application_.Guard([this] { startRun(Asker::Opening, false, FamilyFilter->scope()); });
  if (queue_.searchBusy()) opening_ = Opening::Searching;
}

// A click while the opening search runs takes its turn after it, instead of stopping it.
bool DevicesWindow::afterOpening(void (DevicesWindow::*click)()) {
  if (opening_ != Opening::Searching) return false;
  afterOpening_ = click;
  return true;
}

// Stops the watch and waits for a running search, so that the port is free for
// whatever closes next; the place is kept whatever the settings file says.
void DevicesWindow::closeEvent(QCloseEvent* event) {
  stopWatch();
  if (queue_.running()) {
    queue_.stopAndJoin();
    showButtonsIdle();
  }
  if (isVisible())
    application_.Guard([this] {
      SaveDevicesPlacement(*this, iniPath_);
      layout_->save(iniPath_);
    });
  event->accept();
}

// Search, or stop the search that runs.
void DevicesWindow::SearchClick() {
  if (afterOpening(&DevicesWindow::SearchClick)) return;
  if (queue_.searchBusy()) {
    queue_.stopSearch();
    return;
  }
  startRun(Asker::User, false, FamilyFilter->scope());
}

// Read, or stop the search or read that runs. While watching, the watch's next turn reads.
void DevicesWindow::ReadClick() {
  if (WatchButton->isChecked()) {
    readRequested_ = true;
    watchTick();
    return;
  }
  if (afterOpening(&DevicesWindow::ReadClick)) return;
  if (queue_.searchBusy()) {
    queue_.stopSearch();
    return;
  }
  startRun(Asker::User, true, FamilyFilter->scope());
}

// Converts every thermometer, then marks the devices that answer the alarm search.
void DevicesWindow::AlarmsClick() {
  if (WatchButton->isChecked() || afterOpening(&DevicesWindow::AlarmsClick) || queue_.searchBusy()) return;
  startRun(Asker::User, false, SearchScope::alarm());
}

// The list holds what the searches list: a new family starts it afresh.
void DevicesWindow::filterChanged() {
  watcher_.clear();
  knownBus_.clear();
  showDevices();
}

// What is shown is shown again in the new unit; what is kept stays in °C.
void DevicesWindow::unitChanged() {
  Units->save();
  rows_->setUnit(Units->unit());
  Chart->setTemperatureUnit(Units->unit());
  showDevices();
}

void DevicesWindow::WatchToggled(bool checked) {
  SearchButton->setEnabled(!checked);  // the watch does the searching
  AlarmsButton->setEnabled(!checked && !queue_.searchBusy());
  readEveryChanged();  // the watch reads on its turns
  if (!checked) {
    watchTicker_.stop();
    queue_.stopSearch();
    return;
  }
  readInterval_.forget();  // a watch with reads starts with one
  knownBus_.clear();  // and with a search of the whole bus
  watchTicker_.start();
}

// A search, or a read when one is asked for or "Read every" says one is due.
// The queue gives the pane's and the clients' work its turns between searches; a run on
// the wire brings the next turn when it ends, a busy wire one soon.
void DevicesWindow::watchTick() {
  if (queue_.searchBusy()) return;
  startRun(Asker::Watch, readRequested_ || readInterval_.due(), FamilyFilter->scope());
  if (!queue_.searchBusy()) watchTicker_.next();
}

// Without the watch "Read every" has a timer of its own.
void DevicesWindow::readEveryChanged() {
  if (WatchButton->isChecked())
    readInterval_.stop();  // the watch reads on its turns
  else
    readInterval_.schedule();
}

void DevicesWindow::readEveryTick() {
  if (WatchButton->isChecked() || readInterval_.off()) return;
  if (!queue_.searchBusy()) startRun(Asker::Interval, true, FamilyFilter->scope());
  if (queue_.searchBusy())
    readInterval_.schedule();  // the next one counts from this one's start
  else
    readInterval_.retrySoon(kWorkRetryInterval);  // the wire is held
}

// A watch tick finding the wire busy simply waits for the next one.
void DevicesWindow::startRun(Asker asker, bool readThermometers, SearchScope scope) {
  const bool fromWatch = asker == Asker::Watch;
  // A watch over the whole bus verifies what it found last; a family's search walks
  // only that family's branch.
  const bool wholeBus = scope.kind == SearchScope::Kind::All;
  switch (queue_.startSearch(readThermometers, scope,
                             fromWatch && wholeBus ? knownBus_ : std::vector<RomCode>{})) {
    case BusWorkQueue::SearchStart::Busy:
      return;
    case BusWorkQueue::SearchStart::WireHeld:
      if (asker == Asker::User || asker == Asker::Opening)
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
  if (asker == Asker::User && !alarmsRunning_)
    (readThermometers ? ReadButton : SearchButton)->setText(QStringLiteral("Stop"));
  AlarmsButton->setEnabled(false);
  if (readThermometers) {
    readInterval_.started();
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
  knownBus_ = KnownBus(*run.result);
  const auto events = watcher_.update(*run.result, clock_());
  logEvents(events);
  std::string summary = SearchSummaryText(*run.result);
  if (run.reading) {
    logReadings(*run.reading);
    summary += "; " + readingSummary(*run.reading, FamilyFilter->scope());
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
    Log->appendPlainText(text(DeviceLogLine(event, names_.nameOf(event.code), Units->unit())));
  events_.insert(events_.end(), events.begin(), events.end());
}

void DevicesWindow::logReadings(const BusReading& reading) {
  const auto now = clock_();
  for (const DeviceReading& device : reading.readings) {
    readings_[device.code] = device;
    rows_->setInAlarm(device.code, device.inAlarm);  // as the latest reading says
    for (const ChartPoint& point : ChartPointsOf(device))
      Chart->addReading(point.line, names_.legendOf(device.code), now, point.value);
    const DeviceEvent event = ReadingEvent(now, device);
    Log->appendPlainText(text(DeviceLogLine(event, names_.nameOf(device.code), Units->unit())));
    events_.push_back(event);
  }
}

// The devices that answered are marked and the list shows only those, until "Only in
// alarm" is turned off; the others are marked no more. One not listed yet has arrived.
void DevicesWindow::alarmsFinished(const SearchResult& result) {
  if (result.outcome != SearchOutcome::Devices) {
    LastSearch->setText(text(SearchSummaryText(result)));
    return;
  }
  logEvents(watcher_.announce(result.devices, clock_()));
  for (const WatchedDevice& device : watcher_.devices()) rows_->setInAlarm(device.code, false);
  for (const FoundDevice& found : result.devices) rows_->setInAlarm(found.code, true);
  if (OnlyInAlarm->isChecked())
    showDevices();
  else
    OnlyInAlarm->setChecked(true);  // shows them
  const size_t count = result.devices.size();
  LastSearch->setText(count == 0 ? QStringLiteral("No device is in alarm.")
                                 : QStringLiteral("In alarm: %1").arg(text(SearchSummaryText(result))));
}

// Read here, not at each run: the watch starts one every few milliseconds.
void DevicesWindow::AdapterChanged() {
  application_.Guard([this] { queue_.setAdapter(ReadAdapterSettings(iniPath_)); });
}

void DevicesWindow::ServeBus(bool on) {
  server_.reset();
  Serving->hide();
  if (!on) return;
  server_ = StartServer(queue_, ReadServerSettings(iniPath_), [this] { return names_.inFile(); });
  const auto show = [this] { Serving->setText(text(ServingText(*server_))); };
  connect(server_.get(), &OwServer::clientsChanged, this, show);
  show();
  Serving->show();
}

// The port cannot be used: the watch would only fail again.
void DevicesWindow::showProblem(const QString& problem) {
  const bool watching = WatchButton->isChecked();
  stopWatch();
  readInterval_.stop();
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

void DevicesWindow::showDevices() {
  {
    const QSignalBlocker quiet(DeviceList);  // no edits, no new selection while filling
    rows_->show(watcher_.devices(), readings_);
  }
  showSelected();
}

// The pane follows the current row, and is told again of its device's news.
void DevicesWindow::showSelected() {
  const std::optional<RomCode> code = rows_->current();
  if (!code) return Pane->showDevice(std::nullopt);
  PaneDevice device{.code = *code, .name = text(names_.nameOf(*code))};
  device.unit = Units->unit();
  if (const auto read = readings_.find(device.code); read != readings_.end()) device.reading = read->second;
  for (const WatchedDevice& watched : watcher_.devices())
    if (watched.code == device.code)
      device.margin = ShorterHold(watched.shortestHold, device.reading ? device.reading->shortestHold : std::nullopt);
  Pane->showDevice(device);
}

void DevicesWindow::NameClick() { rows_->editCurrentName(); }

// A name that cannot be kept, or a file that cannot be written, gives the error box
// and the old name back.
void DevicesWindow::nameEdited(const RomCode& code, const std::string& name) {
  if (name == names_.nameOf(code)) return;
  try {
    names_.rename(code, name);
  } catch (...) {
    showDevices();
    throw;
  }
  Chart->setLegend(text(RomCodeText(code)), names_.legendOf(code));
  showDevices();
}

void DevicesWindow::CopyRowsClick() { rows_->copySelected(-1); }

void DevicesWindow::CopyRomCodeClick() { rows_->copySelected(Column::RomCodeColumn); }

void DevicesWindow::CopyBusPathClick() { rows_->copyBusPaths(); }

void DevicesWindow::showContextMenu(const QPoint& at) {
  QMenu menu(this);
  const bool hasRow = !rows_->selected(Column::RomCodeColumn).isEmpty();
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
  SaveWhole(path.toStdString(), DeviceLogCsv(events_, names_.all(), Units->unit()), "log");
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

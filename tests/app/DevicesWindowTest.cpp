// The Devices window end to end: the window, the serial component on a worker thread
// and a simulated adapter on a real pseudo-terminal.

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QTableWidget>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QToolTip>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <ctime>
#include <mutex>
#include <thread>
#include <QScreen>
#include <sys/stat.h>
#include <unistd.h>

#include "AdapterSimulator.h"
#include "AppFixture.h"
#include "ChartLines.h"
#include "ChildProcess.h"
#include "ComPortExchange.h"
#include "DeviceLog.h"
#include "DevicesWindow.h"
#include "FamilyChoiceBox.h"
#include "DevicePane.h"
#include "ReadingChartBox.h"
#include "ThermometerPanel.h"
#include "AlarmLimitBox.h"
#include "TemperatureUnitChoice.h"
#include "AdConverterPanel.h"
#include "BatteryMonitorPanel.h"
#include "CounterPanel.h"
#include "ReadOnlyPanel.h"
#include "MemoryPanel.h"
#include "OwClient.h"
#include "SwitchPanel.h"
#include "THelpViewer.h"
#include "BusMaster.h"
#include "PassiveAdapter.h"
#include "DeviceMemory.h"
#include "StoppableSleep.h"
#include "SwitchProperties.h"
#include "OneWireCrc8.h"

namespace {

using namespace std::chrono_literals;

const RomCode kThermometer = *parseRomCode("28 EE 94 F7 27 16 01");    // CRC 8D appended
const RomCode kSerialNumber = *parseRomCode("01 AA BB CC DD EE FF");  // CRC 2F appended
const QString kThermometerFamily = "DS18B20 programmable-resolution thermometer";
const QString kSerialNumberFamily = "DS2401, DS1990A silicon serial number";
// The list's Family column shows the part; the whole name is its tooltip.
const QString kThermometerPart = "DS18B20";
const QString kSerialNumberPart = "DS2401, DS1990A";
const QRegularExpression kClockText("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$");
constexpr int kDeadlineMs = 10000;

// Holds a search on the worker before it touches the port, until released.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  bool waitEntered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return entered_; });
  }
  void release() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

class DevicesWindowTest : public AppFixture {
 protected:
  ~DevicesWindowTest() override {
    gate.release();
    form.reset();  // its worker ends while the simulator still answers
  }

  void startOn(std::vector<RomCode> devices, FaultModes faults = {}, BusProfile profile = {},
               SimulatedAdapter adapter = SimulatedAdapter::Passive, const std::string& adapterSetting = {}) {
    SimulatorConfig config;
    config.devices = std::move(devices);
    config.faults = faults;
    config.profile = std::move(profile);
    config.adapter = adapter;
    simulator = std::make_unique<AdapterSimulator>(std::move(config));
    simulator->start();
    writeSettings("[Main]\nCOMPort=" + simulator->terminalPath() + "\nBaudrate=9600\n" + adapterSetting);
    createOnRealDevice();
    showWindow();
    ASSERT_TRUE(form->ComPort1->Connected());
  }

  // The window, once the search it makes on opening has ended; the wire's record starts
  // after it.
  DevicesWindow* openDevices() {
    if (!openDevicesSearching()) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->OpeningSearchDone() && !window->BusOperationRunning(); },
                                kDeadlineMs));
    if (simulator) simulator->clearRecords();
    return window;
  }
  // The window while its opening search may still run.
  DevicesWindow* openDevicesSearching() {
    QTest::keyClick(form.get(), Qt::Key_F3);
    window = form->Devices();
    if (!window) return nullptr;
    QApplication::setActiveWindow(window);  // the offscreen platform leaves that to us
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return window;
  }

  void holdSearchesAtTheGate() {
    window->Runner().setExchangeFactory([this](TComPort& port) -> std::unique_ptr<ByteExchange> {
      gate.pass();
      return std::make_unique<ComPortExchange>(port);
    });
  }

  // To the focused widget of the Devices window; offscreen, a closed menu leaves no
  // window active.
  void key(QKeyCombination combination) {
    if (!QApplication::activeWindow()) QApplication::setActiveWindow(window);
    QTest::keyClick(QApplication::focusWidget(), combination.key(), combination.keyboardModifiers());
  }

  bool searchEnds() {
    return QTest::qWaitFor([this] { return !window->BusOperationRunning(); }, kDeadlineMs);
  }

  QStringList row(int index) const {
    QStringList cells;
    const QTreeWidgetItem* item = window->DeviceList->topLevelItem(index);
    for (int column = 0; item && column < window->DeviceList->columnCount(); ++column)
      cells << item->text(column);
    return cells;
  }

  // Name, code, family, CRC, state, reading and power written out; the two times are
  // clock texts; the margin is the simulated devices' 35 µs hold.
  static void expectRow(const QStringList& cells, const QString& code, const QString& family,
                        const QString& state, const QString& reading = {},
                        const QString& power = {}, const QString& name = {}) {
    ASSERT_EQ(cells.size(), 10) << cells.join('|').toStdString();
    EXPECT_EQ(cells[0], name);
    EXPECT_EQ(cells[1], code);
    EXPECT_EQ(cells[2], family);
    EXPECT_EQ(cells[3], "correct");
    EXPECT_TRUE(kClockText.match(cells[4]).hasMatch()) << cells[4].toStdString();
    EXPECT_TRUE(kClockText.match(cells[5]).hasMatch()) << cells[5].toStdString();
    EXPECT_EQ(cells[6], state);
    EXPECT_EQ(cells[7], reading);
    EXPECT_EQ(cells[8], power);
    EXPECT_EQ(cells[9], "30–39 µs");
  }

  size_t bytesOnTheWire(int rate) const {
    size_t count = 0;
    for (const ExchangeRecord& record : simulator->records())
      if (record.rate == rate) count += record.received.size();
    return count;
  }

  std::unique_ptr<AdapterSimulator> simulator;
  DevicesWindow* window = nullptr;
  Gate gate;
};

TEST_F(DevicesWindowTest, F3OpensTheWindowOnTheListAndF5ListsTheBus) {
  startOn({kSerialNumber, kThermometer});
  ASSERT_TRUE(openDevices());
  EXPECT_EQ(window->windowTitle(), "Devices");
  EXPECT_EQ(QApplication::focusWidget(), window->DeviceList);
  QStringList headers;
  for (int column = 0; column < window->DeviceList->columnCount(); ++column)
    headers << window->DeviceList->headerItem()->text(column);
  EXPECT_EQ(headers, (QStringList{"Name", "ROM code", "Family", "CRC", "First seen", "Last seen", "State",
                                  "Reading", "Power", "Margin"}));

  key(Qt::Key_F5);
  EXPECT_EQ(window->SearchButton->text(), "Stop");
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(window->SearchButton->text(), "Search");
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 2);
  // At the first bit the thermometer's family (28) has 0 and the serial number's (01) has 1.
  expectRow(row(0), "28EE94F72716018D", kThermometerPart, "present");
  expectRow(row(1), "01AABBCCDDEEFF2F", kSerialNumberPart, "present");
  EXPECT_EQ(window->DeviceList->topLevelItem(0)->toolTip(2), kThermometerFamily);
  const QStringList logLines = window->Log->toPlainText().split('\n');
  ASSERT_EQ(logLines.size(), 2);
  EXPECT_TRUE(logLines[0].endsWith("  arrived  28EE94F72716018D  " + kThermometerFamily));
  EXPECT_TRUE(logLines[1].endsWith("  arrived  01AABBCCDDEEFF2F  " + kSerialNumberFamily));
  // 58 for the first pass; the second sends the fork at bit 1 with the command: 57.
  EXPECT_TRUE(QRegularExpression("^2 devices, \\d+ ms, 115 round trips$")
                  .match(window->LastSearch->text())
                  .hasMatch())
      << window->LastSearch->text().toStdString();
  EXPECT_EQ(form->ComPort1->BaudRate(), TBaudRate::br9600);  // the rate it had before
  EXPECT_TRUE(messages->shown.empty());

  // Tab visits every control and comes back to the list.
  const std::vector<QWidget*> order{window->SearchButton,    window->FamilyFilter,
                                    window->WatchButton,     window->ReadButton,
                                    window->ReadEvery,       window->AlarmsButton,
                                    window->OnlyInAlarm,
                                    window->ChartButton,     window->SaveChartButton,
                                    window->Units,           window->SaveLogButton,
                                    window->Log,
                                    window->Chart->Span,     window->Chart->ResetZoomButton,
                                    window->DeviceList};
  for (QWidget* next : order) {
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << QApplication::focusWidget()->metaObject()->className();
  }
}

TEST_F(DevicesWindowTest, CopiesRowsWithCtrlCAndCodesFromTheContextMenu) {
  startOn({kSerialNumber, kThermometer});
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());

  key(Qt::CTRL | Qt::Key_A);
  key(Qt::CTRL | Qt::Key_C);
  const QStringList lines = QApplication::clipboard()->text().split('\n');
  ASSERT_EQ(lines.size(), 2) << QApplication::clipboard()->text().toStdString();
  expectRow(lines[0].split('\t'), "28EE94F72716018D", kThermometerPart, "present");
  expectRow(lines[1].split('\t'), "01AABBCCDDEEFF2F", kSerialNumberPart, "present");

  const std::pair<QString, QString> entries[] = {{"Copy &ROM code", "01AABBCCDDEEFF2F"},
                                                 {"Copy as &bus path", "01.AABBCCDDEEFF"}};
  for (const auto& [caption, copied] : entries) {
    SCOPED_TRACE(caption.toStdString());
    window->DeviceList->clearSelection();
    window->DeviceList->setCurrentItem(window->DeviceList->topLevelItem(1));
    QStringList captions;
    QTimer::singleShot(0, [&, caption = caption] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* action : menu->actions()) captions << action->text();
      for (QAction* action : menu->actions())
        if (action->text() == caption) action->trigger();
      menu->close();
    });
    key(Qt::SHIFT | Qt::Key_F10);
    EXPECT_EQ(captions, (QStringList{"&Name...", "Copy &ROM code", "Copy as &bus path"}));
    EXPECT_EQ(QApplication::clipboard()->text(), copied);
  }

  // Nothing selected: Ctrl+C copies the current row, whole.
  window->DeviceList->clearSelection();
  const QModelIndex second = window->DeviceList->model()->index(1, 0);
  window->DeviceList->selectionModel()->setCurrentIndex(second, QItemSelectionModel::NoUpdate);
  key(Qt::CTRL | Qt::Key_C);
  expectRow(QApplication::clipboard()->text().split('\t'), "01AABBCCDDEEFF2F", kSerialNumberPart,
            "present");
}

TEST_F(DevicesWindowTest, TheMainWindowsCommandsDoNotRunWhileASearchRuns) {
  startOn({kThermometer});
  ASSERT_TRUE(openDevices());
  holdSearchesAtTheGate();
  key(Qt::Key_F5);
  ASSERT_TRUE(gate.waitEntered());

  QTest::mouseClick(form->SendReset, Qt::LeftButton);
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  runSetup([](TComSetupFrm&) {});
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(form->Edit1->text(), "??");
  EXPECT_TRUE(simulator->records().empty());

  gate.release();
  ASSERT_TRUE(searchEnds());
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 1);
  EXPECT_EQ(row(0)[1], "28EE94F72716018D");
  EXPECT_EQ(bytesOnTheWire(9600), 1u);  // the search's own reset, no Reset/Detect
  EXPECT_TRUE(messages->shown.empty());
}

// Work waiting in the queue does not keep a search off the bus: a search asked for
// while work runs goes next, before the work queued before it.
TEST_F(DevicesWindowTest, AWaitingSearchTakesItsTurnBetweenPiecesOfWork) {
  startOn({kThermometer});
  ASSERT_TRUE(openDevices());
  holdSearchesAtTheGate();
  std::string turns;
  const auto work = [&turns](char name) {
    return [&turns, name](WorkerBus&) -> std::function<void()> { return [&turns, name] { turns += name; }; };
  };
  QObject::connect(&window->Queue(), &BusWorkQueue::searchFinished, window, [&turns] { turns += 's'; });
  window->Queue().submit(work('1'), [](const QString&) {});
  ASSERT_TRUE(gate.waitEntered());
  window->Queue().submit(work('2'), [](const QString&) {});
  window->Queue().submit(work('3'), [](const QString&) {});
  EXPECT_EQ(window->Queue().startSearch(false, {}, {}), BusWorkQueue::SearchStart::Started);
  EXPECT_EQ(window->Queue().startSearch(false, {}, {}), BusWorkQueue::SearchStart::Busy);

  gate.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return turns.size() == 4; }, kDeadlineMs)) << turns;
  EXPECT_EQ(turns, "1s23");
  ASSERT_TRUE(searchEnds());
}

// 1-Wire -> "Serve the bus": clients are served while the window watches, and the
// watch goes on meanwhile.
TEST_F(DevicesWindowTest, ServesTheBusWhileItsWatchRuns) {
  startOn({kThermometer});
  std::ofstream(iniPath(), std::ios::app) << "[Server]\nListen=127.0.0.1:0\n";
  ASSERT_TRUE(openDevices());
  int searches = 0;
  QObject::connect(&window->Queue(), &BusWorkQueue::searchFinished, window, [&] { ++searches; });
  key(Qt::Key_F6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return searches >= 1; }, kDeadlineMs));

  form->ServeBus1->trigger();
  ASSERT_TRUE(form->ServeBus1->isChecked()) << messages->texts().size();
  const QRegularExpression serving("^Serving at 127\\.0\\.0\\.1:(\\d+), 0 clients$");
  const auto match = serving.match(window->Serving->text());
  ASSERT_TRUE(match.hasMatch()) << window->Serving->text().toStdString();
  ASSERT_TRUE(window->Serving->isVisible());
  const int port = match.captured(1).toInt();

  // The client blocks on its socket: it runs beside the window's event loop.
  std::atomic<bool> read = false, release = false;
  std::string temperature;
  const int searchesBefore = searches;
  std::thread client([&] {
    OwClient held(port);
    held.request(ow::kNop, "", ow::kPersistenceFlag);
    held.reply();
    for (int i = 0; i < 3; ++i) {
      OwClient once(port);
      once.request(ow::kRead, "/uncached/28.EE94F7271601/temperature");
      if (const auto reply = once.reply()) temperature = reply->payload;
    }
    read = true;
    while (!release) std::this_thread::sleep_for(10ms);
  });
  const bool served = QTest::qWaitFor([&] { return read.load(); }, 30000);
  const bool counted = QTest::qWaitFor([&] { return window->Serving->text().endsWith(", 1 client"); }, kDeadlineMs);
  release = true;
  client.join();
  ASSERT_TRUE(served);
  EXPECT_TRUE(counted) << window->Serving->text().toStdString();
  EXPECT_EQ(temperature, "          25");
  EXPECT_GE(searches, searchesBefore + 2);  // the watch went on between the reads
  EXPECT_TRUE(window->WatchButton->isChecked());

  form->ServeBus1->trigger();
  EXPECT_FALSE(form->ServeBus1->isChecked());
  EXPECT_FALSE(window->Serving->isVisible());
  EXPECT_FALSE(OwClient(port).connected());
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(DevicesWindowTest, AnAddressInUseGivesTheErrorBoxAndServesNothing) {
  startOn({kThermometer});
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  std::ofstream(iniPath(), std::ios::app) << "[Server]\nListen=127.0.0.1:" << taken.serverPort() << "\n";
  form->ServeBus1->trigger();
  EXPECT_FALSE(form->ServeBus1->isChecked());
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_TRUE(messages->shown[0].text.contains("Cannot listen on 127.0.0.1:" + QString::number(taken.serverPort())))
      << messages->shown[0].text.toStdString();
  ASSERT_TRUE(form->Devices());
  EXPECT_FALSE(form->Devices()->ServingBus());
}

// F9 searches and reads; the window keeps answering through the conversion wait.
TEST_F(DevicesWindowTest, F9ReadsTheThermometersIntoTheListAndTheLog) {
  startOn({kSerialNumber, kThermometer}, {},
          BusProfile{.celsius = {{kThermometer, 23.0625}}, .parasite = {kThermometer}});
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F9);
  EXPECT_EQ(window->ReadButton->text(), "Stop");
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(50);
  ASSERT_TRUE(searchEnds());
  EXPECT_GE(ticks, 5) << "the event loop ran during the 750 ms conversion";
  EXPECT_EQ(window->ReadButton->text(), "Read");

  expectRow(row(0), "28EE94F72716018D", kThermometerPart, "present", "23.0625 °C", "parasite");
  expectRow(row(1), "01AABBCCDDEEFF2F", kSerialNumberPart, "present");
  const QStringList logLines = window->Log->toPlainText().split('\n');
  ASSERT_EQ(logLines.size(), 3);
  EXPECT_TRUE(logLines[2].endsWith("  reading  28EE94F72716018D  " + kThermometerFamily +
                                   "  23.0625 °C"))
      << logLines[2].toStdString();
  EXPECT_TRUE(QRegularExpression("^2 devices, \\d+ ms, 115 round trips; 1 thermometer read, "
                                 "\\d+ ms$")
                  .match(window->LastSearch->text())
                  .hasMatch())
      << window->LastSearch->text().toStdString();
  EXPECT_TRUE(messages->shown.empty());
}

// Through a DS2480B: the parasite-powered thermometer converts on the chip's strong
// pull-up, the port stays at 9600 bit/s, and the chip gives no line timing.
TEST_F(DevicesWindowTest, F9ReadsThroughADs2480b) {
  startOn({kSerialNumber, kThermometer}, {},
          BusProfile{.celsius = {{kThermometer, 23.0625}}, .parasite = {kThermometer}},
          SimulatedAdapter::Ds2480b, "Adapter=ds2480b\n");
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 2);
  const QStringList thermometer = row(0);
  ASSERT_EQ(thermometer.size(), 10);
  EXPECT_EQ(thermometer[1], "28EE94F72716018D");
  EXPECT_EQ(thermometer[7], "23.0625 °C");
  EXPECT_EQ(thermometer[8], "parasite");
  EXPECT_EQ(thermometer[9], "");
  EXPECT_EQ(row(1)[1], "01AABBCCDDEEFF2F");
  EXPECT_EQ(bytesOnTheWire(115200), 0u);
  EXPECT_TRUE(messages->shown.empty());
}

// The chip is set up once for the window's runs (by its search on opening): a watch tick
// costs no break and set-up.
// It is set up again when it may have lost that state: the port opened again (the chip
// is powered from it), or the main window's command used the port in between.
TEST_F(DevicesWindowTest, ADs2480bIsSetUpAgainOnlyWhenItMayHaveLostItsState) {
  startOn({kSerialNumber, kThermometer}, {}, {}, SimulatedAdapter::Ds2480b, "Adapter=ds2480b\n");
  ASSERT_TRUE(openDevices());
  const auto isSetUp = [](const ExchangeRecord& record) {
    return record.received.size() == 6 && record.received.front() == 0xC1 && record.received.back() == 0x0F;
  };
  const auto search = [&] {
    simulator->clearRecords();
    key(Qt::Key_F5);
    ASSERT_TRUE(searchEnds());
    EXPECT_EQ(window->DeviceList->topLevelItemCount(), 2) << window->LastSearch->text().toStdString();
  };
  const auto setUps = [&] {
    const std::vector<ExchangeRecord> records = simulator->records();
    return std::count_if(records.begin(), records.end(), isSetUp);
  };
  const auto startsWithSetUp = [&] {
    const std::vector<ExchangeRecord> records = simulator->records();
    return !records.empty() && isSetUp(records.front());
  };

  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 2);  // the search on opening set it up
  for (int run = 0; run < 3; ++run) {
    search();
    EXPECT_EQ(setUps(), 0);
  }
  form->ComPort1->Close();
  form->ComPort1->Open();
  search();
  EXPECT_TRUE(startsWithSetUp());
  QTest::mouseClick(form->SendReset, Qt::LeftButton);
  search();
  EXPECT_TRUE(startsWithSetUp());
  EXPECT_TRUE(messages->shown.empty());
}

// The adapter chosen in 1-Wire -> "Adapter..." while the window is open is the one its
// next search uses; the settings file is read for it then, not at every run.
TEST_F(DevicesWindowTest, TheAdapterChosenWhileOpenServesTheNextSearch) {
  startOn({kSerialNumber}, {}, {}, SimulatedAdapter::Ds2480b, "Adapter=passive\n");
  ASSERT_TRUE(openDevices());
  EXPECT_EQ(window->DeviceList->topLevelItemCount(), 0) << "the passive steps find nothing behind the chip";
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
      if (button->text().startsWith("&DS2480B")) button->setChecked(true);
    dialog->accept();
  });
  form->Adapter1->trigger();
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(window->DeviceList->topLevelItemCount(), 1) << window->LastSearch->text().toStdString();
  EXPECT_EQ(bytesOnTheWire(115200), 0u);
  EXPECT_TRUE(messages->shown.empty());
}

// Under auto the line under the log says which adapter answered, once.
class DevicesWindowUnderAuto : public DevicesWindowTest,
                               public ::testing::WithParamInterface<std::pair<SimulatedAdapter, const char*>> {};

TEST_P(DevicesWindowUnderAuto, SaysTheAdapterFoundOnce) {
  const auto& [adapter, found] = GetParam();
  startOn({kSerialNumber}, {}, {}, adapter, "Adapter=auto\n");
  ASSERT_TRUE(openDevices());  // after the search on opening
  EXPECT_TRUE(window->LastSearch->text().startsWith(QString::fromStdString(simulator->terminalPath()) + found))
      << window->LastSearch->text().toStdString();
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  EXPECT_TRUE(window->LastSearch->text().startsWith("1 device")) << window->LastSearch->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, DevicesWindowUnderAuto,
    ::testing::Values(std::pair{SimulatedAdapter::Ds2480b, ": a DS2480B answered; 1 device"},
                      std::pair{SimulatedAdapter::Passive, ": no DS2480B answered: the passive adapter; 1 device"}));

// A DS2480B chosen where a passive adapter is: the run ends with the words for it.
TEST_F(DevicesWindowTest, ADs2480bThatDoesNotAnswerIsSaid) {
  startOn({kSerialNumber}, {}, {}, SimulatedAdapter::Passive, "Adapter=ds2480b\n");
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(window->DeviceList->topLevelItemCount(), 0);
  EXPECT_NE(window->LastSearch->text().toStdString().find("No DS2480B answered on " + simulator->terminalPath() +
                                                          ": check the adapter setting"),
            std::string::npos)
      << window->LastSearch->text().toStdString() << " / " << (messages->shown.empty() ? "" : "box");
}

// The adapter vanishes during the conversion wait: the devices the search found stay
// listed, without readings, and the line under the log says what happened.
TEST_F(DevicesWindowTest, F9KeepsTheDevicesWhenTheAdapterGoesDuringTheRead) {
  // The search (201 bytes), power supply (1 + 81), scratchpad (1 + 152), Convert T (1 + 16).
  startOn({kThermometer}, {.vanishAfterBytes = 201 + 82 + 153 + 17});
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  expectRow(row(0), "28EE94F72716018D", kThermometerPart, "present");
  EXPECT_EQ(window->LastSearch->text(), "The adapter is gone: Input/output error.");
  EXPECT_TRUE(messages->shown.empty());
}

// While watching, "Read every" reads on its own, and each reading goes into the log.
TEST_F(DevicesWindowTest, ReadEveryReadsWhileWatching) {
  startOn({kThermometer}, {}, BusProfile{.celsius = {{kThermometer, -0.5}}});
  ASSERT_TRUE(openDevices());
  window->ReadEvery->setValue(1);
  EXPECT_EQ(window->ReadEvery->text(), "1 s");
  key(Qt::Key_F6);
  const auto readings = [this] { return window->Log->toPlainText().count("  reading  "); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return readings() >= 2; }, 3 * kDeadlineMs));
  EXPECT_TRUE(window->Log->toPlainText().contains("  -0.5000 °C"));
  key(Qt::Key_F6);
  ASSERT_TRUE(searchEnds());
  window->ReadEvery->setValue(0);
  EXPECT_EQ(window->ReadEvery->text(), "off");
  EXPECT_TRUE(messages->shown.empty());
}

// Each thermometer's line grows with each read and keeps the last 24 hours; pointing
// at a point tells its time and value; the chart saves as PNG and as SVG.
TEST_F(DevicesWindowTest, TheChartDrawsTheReadingsOfTheLastDay) {
  const RomCode second = *parseRomCode("28 01 02 03 04 05 06");
  startOn({kThermometer, second}, {}, BusProfile{.celsius = {{kThermometer, 23.0625}, {second, -5.5}}});
  ASSERT_TRUE(openDevices());
  ASSERT_TRUE(window->Chart->isVisible());
  ASSERT_TRUE(window->Chart->chartView()) << "the chart is made when the window is first shown";
  const auto lines = [&] {
    std::map<QString, QList<QPointF>> byLegend;
    for (const auto& [legend, line] : ChartLines(window->Chart->chartView())) byLegend[legend] = line.points;
    return byLegend;
  };
  const auto readAt = [&](std::chrono::system_clock::time_point time) {
    window->SetClock([time] { return time; });
    key(Qt::Key_F9);
    ASSERT_TRUE(searchEnds());
  };
  const auto start = std::chrono::system_clock::now();
  const double startMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             start.time_since_epoch()).count();
  readAt(start);
  simulator->setProfile(BusProfile{.celsius = {{kThermometer, 24.5}, {second, -5.5}}});
  readAt(start + 1h);
  auto drawn = lines();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn["28EE94F72716018D"],
            (QList<QPointF>{{startMs, 23.0625}, {startMs + 3600000, 24.5}}));
  ASSERT_EQ(drawn["280102030405069E"].size(), 2);
  EXPECT_EQ(drawn["280102030405069E"][0].y(), -5.5);

  readAt(start + 24h + 30min);  // the first reading is now more than a day old
  drawn = lines();
  ASSERT_EQ(drawn["28EE94F72716018D"].size(), 2);
  EXPECT_EQ(drawn["28EE94F72716018D"][0], QPointF(startMs + 3600000, 24.5));

  QLineSeries* line = ChartLines(window->Chart->chartView()).at("28EE94F72716018D").series;
  emit line->hovered(QPointF(startMs + 3590000, 24.4), true);  // the pointer just beside it
  const QString time = QDateTime::fromMSecsSinceEpoch(startMs + 3600000).toString("HH:mm:ss.zzz");
  EXPECT_EQ(QToolTip::text(), line->name() + '\n' + time + "  24.5 °C");

  for (const auto& [name, start] : {std::pair{"chart.png", QByteArray("\x89PNG")},
                                    {"chart.svg", QByteArray("<?xml")}}) {
    const auto path = folder / name;
    window->SetChartPathChooser([path](QWidget*) { return QString::fromStdString(path.string()); });
    QTest::mouseClick(window->SaveChartButton, Qt::LeftButton);
    std::ifstream in(path, std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(saved.substr(0, start.size()), start.toStdString()) << name;
    EXPECT_GT(saved.size(), 1000u) << name;
  }
  // A saved picture tells the date, even of a span within one day.
  std::ifstream svg(folder / "chart.svg", std::ios::binary);
  const std::string drawing{std::istreambuf_iterator<char>(svg), {}};
  const QString newestDay = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(startMs) + (24 * 60 + 30) * 60000).toString("yyyy-MM-dd ");
  EXPECT_NE(drawing.find(newestDay.toStdString()), std::string::npos) << newestDay.toStdString();
  EXPECT_TRUE(messages->shown.empty());

  QTest::mouseClick(window->ChartButton, Qt::LeftButton);
  EXPECT_FALSE(window->Chart->isVisible());
  QTest::mouseClick(window->ChartButton, Qt::LeftButton);
  EXPECT_TRUE(window->Chart->isVisible());
}

// A span that cannot be kept (the settings file gone unwritable) gives the error box;
// the chart shows the span chosen all the same.
TEST_F(DevicesWindowTest, ASpanThatCannotBeKeptGivesTheErrorBox) {
  startOn({kThermometer});
  ASSERT_TRUE(openDevices());
  std::filesystem::remove(iniPath());
  std::filesystem::create_directory(iniPath());  // a folder cannot be written as a file
  window->Chart->Span->setCurrentIndex(window->Chart->Span->count() - 1);
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_EQ(messages->shown[0].text, QString::fromStdString("Unable to write to " + iniPath() + "."));
  std::filesystem::remove(iniPath());
}

// The plots stand one above the other on the same time axis: their value labels and
// legends of other widths do not move one plot's area against another's.
TEST_F(DevicesWindowTest, ThePlotsAreasLineUp) {
  const RomCode counter = *parseRomCode("1D 2A 9F 05 00 00 00");
  startOn({kThermometer, counter}, {},
          BusProfile{.celsius = {{kThermometer, 23.0625}}, .counters = {{counter, {123456, 5}}}});
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  const auto areas = [this] {
    std::vector<QRectF> shown;
    for (QChartView* plot : window->Chart->chartView()->findChildren<QChartView*>())
      if (plot->isVisible()) shown.push_back(plot->chart()->plotArea());
    return shown;
  };
  const auto linedUp = [&] {
    const std::vector<QRectF> shown = areas();
    return shown.size() == 2 && std::abs(shown[0].left() - shown[1].left()) < 1 &&
           std::abs(shown[0].right() - shown[1].right()) < 1;
  };
  EXPECT_TRUE(QTest::qWaitFor(linedUp, 2000));
  const std::vector<QRectF> shown = areas();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_GT(shown[0].width(), 100) << "lined up by narrowing, not by collapsing";
}

// A line hidden by a click on its legend entry stays hidden after a restart, its entry
// left to click it back; so does the span chosen. Lines have no markers, and a pause in
// the readings stays a gap.
TEST_F(DevicesWindowTest, TheChartKeepsHiddenLinesAndTheSpanAcrossARestart) {
  const RomCode second = *parseRomCode("28 01 02 03 04 05 06");
  startOn({kThermometer, second});
  const auto readAt = [&](std::chrono::system_clock::time_point time) {
    window->SetClock([time] { return time; });
    key(Qt::Key_F9);
    ASSERT_TRUE(searchEnds());
  };
  const auto start = std::chrono::system_clock::now();
  ASSERT_TRUE(openDevices());
  for (const auto offset : {0s, 5s, 10s, 600s}) readAt(start + offset);
  auto lines = ChartLines(window->Chart->chartView());
  ASSERT_TRUE(lines.contains("28EE94F72716018D"));
  EXPECT_EQ(lines.at("28EE94F72716018D").points.size(), 4);
  EXPECT_EQ(lines.at("28EE94F72716018D").segments, 2) << "ten minutes without a reading bridged";
  EXPECT_FALSE(lines.at("28EE94F72716018D").series->pointsVisible());
  EXPECT_NE(lines.at("28EE94F72716018D").series->pen().color(), lines.at("280102030405069E").series->pen().color());

  QLineSeries* first = lines.at("28EE94F72716018D").series;
  const auto entries = lines.at("28EE94F72716018D").plot->chart()->legend()->markers(first);
  ASSERT_EQ(entries.size(), 1);
  emit entries[0]->clicked();
  QCoreApplication::processEvents();  // the legend lays out its entries later
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(entries[0]->isVisible()) << "the entry stays, to show the line again";
  EXPECT_TRUE(lines.at("280102030405069E").series->isVisible());
  window->Chart->Span->setCurrentIndex(window->Chart->Span->findText("24 hours"));

  form->close();
  form.reset();
  createOnRealDevice();
  showWindow();
  ASSERT_TRUE(openDevices());
  EXPECT_EQ(window->Chart->Span->currentText(), "24 hours");
  readAt(start + 700s);
  lines = ChartLines(window->Chart->chartView());
  ASSERT_TRUE(lines.contains("28EE94F72716018D"));
  EXPECT_FALSE(lines.at("28EE94F72716018D").series->isVisible());
  EXPECT_TRUE(lines.at("280102030405069E").series->isVisible());
  const auto again = lines.at("28EE94F72716018D").plot->chart()->legend()->markers(lines.at("28EE94F72716018D").series);
  ASSERT_EQ(again.size(), 1);
  emit again[0]->clicked();
  EXPECT_TRUE(lines.at("28EE94F72716018D").series->isVisible());
  EXPECT_NE(readSettings().find("HiddenLines=\n"), std::string::npos) << readSettings();
}

// Hiding the chart makes the log taller and showing it again shorter: the log keeps
// following its last line through both.
TEST_F(DevicesWindowTest, TheLogFollowsItsLastLineAfterTheChartIsHiddenAndShown) {
  const auto serialNumbers = [](uint8_t first) {
    std::vector<RomCode> codes;
    for (int n = 0; n < 30; ++n) codes.push_back(RomCode{0x01, static_cast<uint8_t>(first + n)});
    for (RomCode& code : codes) code[7] = OneWireCrc8(code.data(), 7);
    return codes;
  };
  startOn({});  // the devices come after the window's opening search
  ASSERT_TRUE(openDevices());
  QScrollBar* bar = window->Log->verticalScrollBar();
  const auto searchAddsLines = [&](const std::vector<RomCode>& devices) {
    simulator->setDevices(devices);
    const int lines = window->Log->blockCount();
    key(Qt::Key_F5);
    ASSERT_TRUE(searchEnds());
    ASSERT_GT(window->Log->blockCount(), lines);
  };
  const auto relaidOut = [&](bool chartShown) {
    const int height = window->Log->height();
    QTest::mouseClick(window->ChartButton, Qt::LeftButton);
    ASSERT_EQ(window->Chart->isVisible(), chartShown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Log->height() != height; }, kDeadlineMs));
  };
  searchAddsLines(serialNumbers(0x10));
  ASSERT_GT(bar->maximum(), 0) << "the log is longer than its view";
  EXPECT_EQ(bar->value(), bar->maximum());

  relaidOut(false);
  EXPECT_EQ(bar->value(), bar->maximum());
  relaidOut(true);
  EXPECT_EQ(bar->value(), bar->maximum());
  searchAddsLines(serialNumbers(0x40));
  EXPECT_EQ(bar->value(), bar->maximum()) << "the log stopped following";

  // Scrolled up by hand, it stays where it was put.
  bar->setValue(0);
  relaidOut(false);
  relaidOut(true);
  searchAddsLines(serialNumbers(0x70));
  EXPECT_EQ(bar->value(), 0);
}

// After its first search the watch checks the devices it knows: a reset and one write
// each. A device that leaves and comes back is still told.
TEST_F(DevicesWindowTest, TheWatchVerifiesTheDevicesItKnows) {
  startOn({kSerialNumber, kThermometer});
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F6);
  const auto lastSearchIs = [this](const char* pattern) {
    return QTest::qWaitFor(
        [&] { return QRegularExpression(pattern).match(window->LastSearch->text()).hasMatch(); },
        kDeadlineMs);
  };
  EXPECT_TRUE(lastSearchIs("^2 devices, \\d+ ms, 4 round trips$")) << window->LastSearch->text().toStdString();
  simulator->setDevices({kThermometer});
  EXPECT_TRUE(QTest::qWaitFor([this] { return window->Log->toPlainText().contains("  left  01AABBCCDDEEFF2F"); },
                              kDeadlineMs));
  EXPECT_TRUE(lastSearchIs("^1 device, \\d+ ms, 2 round trips$")) << window->LastSearch->text().toStdString();
  simulator->setDevices({kSerialNumber, kThermometer});
  EXPECT_TRUE(QTest::qWaitFor([this] { return window->Log->toPlainText().count("  arrived  01AABBCCDDEEFF2F") == 2; },
                              kDeadlineMs));
  key(Qt::Key_F6);
  ASSERT_TRUE(searchEnds());
  expectRow(row(1), "01AABBCCDDEEFF2F", kSerialNumberPart, "present");
  // Told as soon as its search found it, and not again when the search ended.
  EXPECT_EQ(window->Log->toPlainText().count("  arrived  01AABBCCDDEEFF2F"), 2) << window->Log->toPlainText().toStdString();
  EXPECT_TRUE(messages->shown.empty());
}

// The window's first search verifies the devices last found on the port, kept in the
// user's cache folder (the test's own here); a later search walks the bus, and what it
// finds is kept for the next run.
TEST_F(DevicesWindowTest, TheFirstSearchVerifiesTheDevicesLastFoundOnThePort) {
  startOn({kSerialNumber, kThermometer});
  std::string name = simulator->terminalPath();
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path kept = cacheHome / "tessik-reader" / ("bus" + name);
  const std::string listHead = "tessik-reader known bus 1\nport " + simulator->terminalPath() + "\n";
  std::filesystem::create_directories(kept.parent_path());
  std::ofstream(kept) << listHead << "28EE94F72716018D\n01AABBCCDDEEFF2F\n";
  ASSERT_TRUE(openDevices());  // its first search is the one it makes on opening
  const auto searchSays = [this](const char* pattern) {
    return QRegularExpression(pattern).match(window->LastSearch->text()).hasMatch();
  };
  EXPECT_TRUE(searchSays("^2 devices, \\d+ ms, 4 round trips$")) << window->LastSearch->text().toStdString();
  EXPECT_EQ(window->DeviceList->topLevelItemCount(), 2);

  simulator->setDevices({kThermometer});
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  EXPECT_TRUE(searchSays("^1 device, \\d+ ms, 58 round trips$")) << window->LastSearch->text().toStdString();
  std::ifstream in(kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), listHead + "28EE94F72716018D\n");
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(DevicesWindowTest, F5AgainStopsTheSearch) {
  startOn({kSerialNumber, kThermometer});
  ASSERT_TRUE(openDevices());
  holdSearchesAtTheGate();
  key(Qt::Key_F5);
  ASSERT_TRUE(gate.waitEntered());
  key(Qt::Key_F5);
  gate.release();
  ASSERT_TRUE(searchEnds());
  EXPECT_TRUE(window->LastSearch->text().startsWith("Stopped: 0 devices, "))
      << window->LastSearch->text().toStdString();
  // The stopped search missed them, but counts for nothing: the list is the opening search's.
  EXPECT_EQ(window->DeviceList->topLevelItemCount(), 2);
  EXPECT_EQ(window->Log->toPlainText().count("  left  "), 0);
  EXPECT_EQ(window->SearchButton->text(), "Search");
}

TEST_F(DevicesWindowTest, WhileAMainWindowCommandHoldsTheWireSearchesWait) {
  startOn({kThermometer});
  ASSERT_TRUE(openDevices());
  {
    const WireAccess::Hold command(form->Wire());
    key(Qt::Key_F5);
    EXPECT_EQ(window->LastSearch->text(), "The port is busy: a command of the main window runs.");
    key(Qt::Key_F6);
    EXPECT_TRUE(window->WatchButton->isChecked());
    QTest::qWait(600);  // a couple of watch ticks, all skipped
    EXPECT_TRUE(simulator->records().empty());
  }
  EXPECT_TRUE(QTest::qWaitFor([this] { return window->DeviceList->topLevelItemCount() == 1; },
                              kDeadlineMs));
  key(Qt::Key_F6);
  EXPECT_FALSE(window->WatchButton->isChecked());
  ASSERT_TRUE(searchEnds());
  EXPECT_TRUE(messages->shown.empty());
}

// The lines clicked while the worker has the port are set when it is done.
TEST_F(DevicesWindowTest, DtrClickedDuringASearchIsAppliedWhenItEnds) {
  createOnFakeDevice();
  showWindow();
  ASSERT_TRUE(form->ComPort1->Connected());
  ASSERT_TRUE(openDevices());
  holdSearchesAtTheGate();
  key(Qt::Key_F5);
  ASSERT_TRUE(gate.waitEntered());
  const int lineCallsBefore = device->lineCalls;
  QTest::mouseClick(form->CB_DTR, Qt::LeftButton);
  EXPECT_EQ(device->lineCalls, lineCallsBefore);

  gate.release();
  ASSERT_TRUE(searchEnds());
  EXPECT_GT(device->lineCalls, lineCallsBefore);
  EXPECT_EQ(device->dtr, form->CB_DTR->isChecked());
  EXPECT_EQ(window->LastSearch->text(), "No echo: check the adapter and the port.");
}

struct PortFailureCase {
  const char* name;
  FaultModes faults;
  bool closePort;
  const char* line;
};

class WatchOnAFailingPort : public DevicesWindowTest,
                            public testing::WithParamInterface<PortFailureCase> {};

TEST_P(WatchOnAFailingPort, StopsAndSaysSoWithoutAMessageBox) {
  startOn({}, GetParam().faults);  // the opening search's reset finds no device
  ASSERT_TRUE(openDevices());
  simulator->setDevices({kSerialNumber, kThermometer});
  if (GetParam().closePort) form->ComPort1->Close();
  key(Qt::Key_F6);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !window->WatchButton->isChecked(); }, kDeadlineMs));
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(window->LastSearch->text(), GetParam().line);
  EXPECT_TRUE(window->SearchButton->isEnabled());
  EXPECT_TRUE(messages->shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WatchOnAFailingPort,
    testing::Values(PortFailureCase{"AdapterVanishes", {.vanishAfterBytes = 100}, false,
                                    "The adapter is gone: Input/output error. "
                                    "The watch is stopped."},
                    PortFailureCase{"PortClosed", {}, true,
                                    "The port is closed. The watch is stopped."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevicesWindowTest, ClosesWithTheMainWindowAndKeepsItsPlace) {
  startOn({kThermometer});
  ASSERT_TRUE(openDevices());
  window->move(20, 30);
  window->resize(760, 460);
  key(Qt::Key_F6);
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->DeviceList->topLevelItemCount() == 1; },
                              kDeadlineMs));

  form->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->BusOperationRunning());
  EXPECT_FALSE(form->Wire().busy());
  EXPECT_FALSE(form->ComPort1->Connected());
  const std::string settings = readSettings();
  EXPECT_EQ(settings.find("[Main]\nCOMPort=" + simulator->terminalPath() + "\nBaudrate=9600\n"), 0u)
      << settings;
  EXPECT_NE(settings.find("[Devices]\nLeft=20\nTop=30\nWidth=760\nHeight=460\n"),
            std::string::npos)
      << settings;

  form.reset();
  createOnRealDevice();
  showWindow();
  ASSERT_TRUE(openDevices());
  EXPECT_EQ(window->pos(), QPoint(20, 30));
  EXPECT_EQ(window->size(), QSize(760, 460));
}

// The default size, on a screen smaller than it (offscreen: 800 by 600), is cut to the
// screen's available area.
TEST_F(DevicesWindowTest, TheDefaultSizeFitsASmallScreen) {
  startOn({});
  ASSERT_TRUE(openDevices());
  const QSize available = window->screen()->availableGeometry().size();
  ASSERT_LT(available.width(), DevicesWindow::kDefaultSize.width()) << "the screen is not smaller than the default size";
  EXPECT_LE(window->width(), available.width());
  EXPECT_LE(window->height(), available.height());
}

// A hand-edited size far beyond the screen is cut to the screen's available area before
// the window is shown, and only that is written back.
TEST_F(DevicesWindowTest, AKeptSizeLargerThanTheScreenIsCutToIt) {
  startOn({});
  writeSettings("[Main]\nCOMPort=" + simulator->terminalPath() +
                "\nBaudrate=9600\n[Devices]\nLeft=0\nTop=0\nWidth=2147483647\nHeight=2147483647\n");
  ASSERT_TRUE(openDevices());
  const QSize available = window->screen()->availableGeometry().size();
  EXPECT_LE(window->width(), available.width());
  EXPECT_LE(window->height(), available.height());

  form->close();
  const std::string settings = readSettings();
  const QRegularExpression size("Width=(\\d+)\nHeight=(\\d+)\n");
  const auto match = size.match(QString::fromStdString(settings));
  ASSERT_TRUE(match.hasMatch()) << settings;
  EXPECT_LE(match.captured(1).toInt(), available.width()) << settings;
  EXPECT_LE(match.captured(2).toInt(), available.height()) << settings;
}

TEST_F(DevicesWindowTest, F1OpensTheTopicOnTheSearchAndTheWatch) {
  application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
  startOn({});
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F1);
  EXPECT_EQ(application.HelpViewer().currentContext(), 1400);
  EXPECT_TRUE(messages->shown.empty());
}

// A name typed into the first column is kept in [Names] and shown wherever the device is.
TEST_F(DevicesWindowTest, NamesAreGivenInPlaceKeptAndShown) {
  startOn({kSerialNumber, kThermometer}, {}, BusProfile{.celsius = {{kThermometer, 23.0625}}});
  writeSettings(readSettings() + "[Names]\n01AABBCCDDEEFF2F=Front door\n");
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(row(1)[0], "Front door");  // read from the file

  const auto typeName = [&](const QString& name) {
    QLineEdit* editor = nullptr;  // closed editors linger until deleted
    for (auto* open : window->DeviceList->viewport()->findChildren<QLineEdit*>())
      if (open->isVisible()) editor = open;
    ASSERT_TRUE(editor) << "no editor in the Name cell";
    ASSERT_TRUE(window->DeviceList->isAncestorOf(editor)) << "the editor is not the list's";
    editor->setText(name);  // typed keys cannot carry the non-ASCII letters
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor hands its text over queued
  };
  window->DeviceList->setCurrentItem(window->DeviceList->topLevelItem(0), 3);
  key(Qt::Key_F2);
  typeName(QString::fromUtf8("Kessel [Süd]; a=b"));
  EXPECT_EQ(row(0)[0], QString::fromUtf8("Kessel [Süd]; a=b"));
  EXPECT_NE(readSettings().find("28EE94F72716018D=Kessel [Süd]; a=b\n"), std::string::npos)
      << readSettings();
  EXPECT_EQ(window->Pane->Title->text(), QString::fromUtf8("Kessel [Süd]; a=b"));

  // An empty name, given through the context menu, removes it.
  window->DeviceList->setCurrentItem(window->DeviceList->topLevelItem(1));
  // Closed first and the window active again, as on a desktop, where a menu never takes
  // the activation from its window; offscreen, the menu's closing would end the edit.
  QTimer::singleShot(0, [this] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    menu->hide();
    QApplication::processEvents();
    QApplication::setActiveWindow(window);
    for (QAction* action : menu->actions())
      if (action->text() == "&Name...") action->trigger();
  });
  key(Qt::SHIFT | Qt::Key_F10);
  typeName("");
  EXPECT_EQ(row(1)[0], "");
  EXPECT_EQ(readSettings().find("Front door"), std::string::npos);

  // A double click edits the name, and no other cell.
  const auto doubleClick = [&](int row, int column) {
    const QRect cell = window->DeviceList->visualItemRect(window->DeviceList->topLevelItem(row));
    const QPoint at(window->DeviceList->header()->sectionViewportPosition(column) +
                        window->DeviceList->header()->sectionSize(column) / 2,
                    cell.center().y());
    QApplication::setActiveWindow(window);  // the offscreen platform leaves that to us
    // A double click is a press and release, then the double click itself.
    QTest::mouseClick(window->DeviceList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(window->DeviceList->viewport(), Qt::LeftButton, {}, at);
  };

  doubleClick(0, 1);
  for (auto* open : window->DeviceList->viewport()->findChildren<QLineEdit*>())
    EXPECT_FALSE(open->isVisible()) << "an editor on the ROM code";

  // A name too long is refused with the error box, and the old one stays.
  doubleClick(0, 0);
  typeName(QString(65, 'x'));
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_TRUE(messages->shown[0].text.contains("64")) << messages->shown[0].text.toStdString();
  EXPECT_EQ(row(0)[0], QString::fromUtf8("Kessel [Süd]; a=b"));
  messages->shown.clear();

  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  EXPECT_TRUE(window->Log->toPlainText().endsWith(QString::fromUtf8("23.0625 °C\tKessel [Süd]; a=b")))
      << window->Log->toPlainText().toStdString();
  const auto drawn = ChartLines(window->Chart->chartView());
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn.begin()->first, QString::fromUtf8("Kessel [Süd]; a=b"));
  EXPECT_TRUE(messages->shown.empty());
}

// The thermometer panel reads the selected device's settings, writes and stores them
// with Apply, brings the stored ones back with Undo changes, and says what went wrong.
class ThermometerPanelTest : public DevicesWindowTest {
 protected:
  void openOn(BusProfile profile, std::vector<RomCode> devices = {kThermometer}) {
    startOn(std::move(devices), {}, std::move(profile));
    ASSERT_TRUE(openDevices());
    key(Qt::Key_F5);
    ASSERT_TRUE(searchEnds());
    window->DeviceList->setCurrentItem(window->DeviceList->topLevelItem(0));
    panel = dynamic_cast<ThermometerPanel*>(window->Pane->currentPanel());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(settled());
  }
  bool settled() {
    return QTest::qWaitFor([this] { return panel->ApplyButton->isEnabled() && !window->BusOperationRunning(); },
                           kDeadlineMs);
  }
  void set(int bits, int low, int high) {
    panel->Resolution->setCurrentIndex(panel->Resolution->findData(bits));
    panel->AlarmLow->setValue(low);
    panel->AlarmHigh->setValue(high);
  }
  std::tuple<int, int, int> shown() const {
    return {panel->Resolution->currentData().toInt(), panel->AlarmLow->celsius(), panel->AlarmHigh->celsius()};
  }
  ThermometerPanel* panel = nullptr;
};

TEST_F(ThermometerPanelTest, AppliesEachResolutionAndTheOuterLimits) {
  openOn({.celsius = {{kThermometer, 21.5}}});
  EXPECT_EQ(shown(), std::make_tuple(12, 70, 75));  // a fresh device's EEPROM
  EXPECT_EQ(panel->Status->text(), "");
  const std::tuple<int, int, int> cases[] = {{9, -55, 125}, {10, 0, 0}, {11, -10, 30}, {12, 125, 125}};
  for (const auto& [bits, low, high] : cases) {
    SCOPED_TRACE(bits);
    set(bits, low, high);
    QTest::mouseClick(panel->ApplyButton, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(panel->Status->text(), "Written and stored in the device.");
    set(12, 1, 2);  // changed in the panel only
    QTest::mouseClick(panel->UndoButton, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(panel->Status->text(), "The settings stored in the device are back.");
    EXPECT_EQ(shown(), std::make_tuple(bits, low, high));
  }
  key(Qt::Key_F9);  // the stored resolution gives the reading its digits
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(panel->Reading->text(), QString::fromUtf8("21.5000 °C"));
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(ThermometerPanelTest, RefusesLimitsTheDeviceCannotTakeAndSaysWhatWentWrong) {
  openOn({.dropsWrites = {kThermometer}});
  simulator->clearRecords();
  set(12, 80, 75);
  QTest::mouseClick(panel->ApplyButton, Qt::LeftButton);
  EXPECT_TRUE(panel->Status->text().endsWith(": nothing was written.")) << panel->Status->text().toStdString();
  EXPECT_TRUE(simulator->records().empty());

  set(10, 20, 30);
  QTest::mouseClick(panel->ApplyButton, Qt::LeftButton);
  ASSERT_TRUE(settled());
  EXPECT_EQ(panel->Status->text(), "The device did not take the write: nothing was stored.");
  QTest::mouseClick(panel->UndoButton, Qt::LeftButton);
  ASSERT_TRUE(settled());
  EXPECT_EQ(shown(), std::make_tuple(12, 70, 75));

  simulator->setDevices({});
  QTest::mouseClick(panel->UndoButton, Qt::LeftButton);
  ASSERT_TRUE(settled());
  EXPECT_EQ(panel->Status->text(), "The device is not on the bus.");
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(ThermometerPanelTest, FamilyTenHasNoResolutionAndF1InThePaneOpensItsTopic) {
  application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
  const RomCode ds18s20 = *parseRomCode("10 11 22 33 44 55 66");
  openOn({}, {ds18s20});
  EXPECT_FALSE(panel->Resolution->isEnabled());
  EXPECT_EQ(window->Pane->Title->text(), QString::fromStdString(RomCodeText(ds18s20)));
  panel->AlarmLow->setFocus();
  key(Qt::Key_F1);
  EXPECT_EQ(application.HelpViewer().currentContext(), 1410);
  EXPECT_TRUE(messages->shown.empty());
}

// Family 10 shows its fixed step, whatever resolution the thermometer shown before had.
TEST_F(ThermometerPanelTest, FamilyTenShowsItsFixedStepAfterAnotherThermometer) {
  const RomCode ds18s20 = *parseRomCode("10 11 22 33 44 55 66");
  const RomCode ds1825 = *parseRomCode("3B 11 22 33 44 55 66");
  openOn({.resolutionBits = {{kThermometer, 10}, {ds1825, 12}}}, {kThermometer, ds18s20, ds1825});
  const auto select = [&](const RomCode& code) {
    for (int index = 0; index < window->DeviceList->topLevelItemCount(); ++index)
      if (row(index)[1] == QString::fromStdString(RomCodeText(code)))
        window->DeviceList->setCurrentItem(window->DeviceList->topLevelItem(index));
    EXPECT_TRUE(settled());
    return panel->Resolution->currentText();
  };
  const std::pair<RomCode, QString> cases[] = {
      {kThermometer, QString::fromUtf8("10 bits (0.25 °C)")},
      {ds18s20, QString::fromUtf8("0.5 °C, refined by the count")},
      {ds1825, QString::fromUtf8("12 bits (0.0625 °C)")},
      {ds18s20, QString::fromUtf8("0.5 °C, refined by the count")},
      {kThermometer, QString::fromUtf8("10 bits (0.25 °C)")},
  };
  for (const auto& [code, resolution] : cases) {
    SCOPED_TRACE(RomCodeText(code));
    EXPECT_EQ(select(code), resolution);
    EXPECT_EQ(panel->Resolution->isEnabled(), code[0] != 0x10);
  }
  // Gone before its settings are read: no resolution shown, not the one before, and Apply
  // has none to write.
  simulator->setDevices({});
  EXPECT_EQ(select(ds1825), "");
  EXPECT_EQ(panel->Status->text(), "The device is not on the bus.");
  QTest::mouseClick(panel->ApplyButton, Qt::LeftButton);
  EXPECT_EQ(panel->Status->text(), "The resolution is missing: nothing was written.");
  EXPECT_TRUE(messages->shown.empty());
}

// °F shows the list's reading, its alarm limits, the chart's plot and the panel in °F, from
// the same readings; a limit entered in °F is the nearest whole °C, shown as written; the
// choice is kept across a restart.
TEST_F(ThermometerPanelTest, AnotherUnitShowsEveryTemperatureInIt) {
  openOn({.celsius = {{kThermometer, 23.0625}}, .alarmLimits = {{kThermometer, {20, 22}}}});
  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  ASSERT_TRUE(settled());
  const QTreeWidgetItem* item = window->DeviceList->topLevelItem(0);
  ASSERT_EQ(item->text(7), "23.0625 °C");
  ASSERT_EQ(ChartLines(window->Chart->chartView()).at("28EE94F72716018D").unit, "°C");

  window->Units->setCurrentIndex(window->Units->findText("°F"));
  EXPECT_EQ(item->text(7), "73.5125 °F");
  EXPECT_EQ(item->toolTip(7), "Outside its alarm limits: 68 to 71.6 °F");
  const ChartLine line = ChartLines(window->Chart->chartView()).at("28EE94F72716018D");
  EXPECT_EQ(line.unit, "°F");
  ASSERT_EQ(line.points.size(), 1);
  EXPECT_DOUBLE_EQ(line.points[0].y(), 73.5125);
  EXPECT_EQ(panel->Reading->text(), "73.5125 °F");
  EXPECT_EQ(panel->AlarmLow->text(), "68.0 °F");
  EXPECT_EQ(panel->AlarmHigh->text(), "71.6 °F");
  EXPECT_EQ(panel->Resolution->itemText(panel->Resolution->findData(12)), "12 bits (0.1125 °F)");

  panel->AlarmLow->setValue(77.9);  // 25.5 °C
  panel->AlarmHigh->setValue(300);  // beyond what the device holds
  EXPECT_EQ(panel->AlarmLow->text(), "78.8 °F");
  EXPECT_EQ(panel->AlarmHigh->text(), "257.0 °F");
  QTest::mouseClick(panel->ApplyButton, Qt::LeftButton);
  ASSERT_TRUE(settled());
  EXPECT_EQ(panel->Status->text(), "Written and stored in the device.");
  EXPECT_EQ(std::make_pair(panel->AlarmLow->celsius(), panel->AlarmHigh->celsius()), std::make_pair(26, 125));
  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  EXPECT_TRUE(window->Log->toPlainText().endsWith("  73.5125 °F")) << window->Log->toPlainText().toStdString();
  EXPECT_EQ(ChartLines(window->Chart->chartView()).at("28EE94F72716018D").points.size(), 2) << "the history stays";

  form->close();
  form.reset();
  createOnRealDevice();
  showWindow();
  ASSERT_TRUE(openDevices());
  EXPECT_NE(readSettings().find("Units=F"), std::string::npos) << readSettings();
  EXPECT_EQ(window->Units->currentText(), "°F");
  QCoreApplication::processEvents();  // a plot added to the shown chart shows then
  QStringList shownPlots;  // before the first reading, the thermometers' empty plot
  for (QChartView* plot : window->Chart->chartView()->findChildren<QChartView*>())
    if (plot->isVisible()) shownPlots << plot->chart()->axes(Qt::Vertical).front()->titleText();
  EXPECT_EQ(shownPlots, QStringList{"°F"});
  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(window->DeviceList->topLevelItem(0)->text(7), "73.5125 °F");
  EXPECT_EQ(ChartLines(window->Chart->chartView()).at("28EE94F72716018D").unit, "°F");
  EXPECT_TRUE(messages->shown.empty());
}

// Alarms converts, then lists only the devices in alarm; a read marks them.
TEST_F(DevicesWindowTest, AlarmsListsTheDevicesOutsideTheirLimits) {
  const RomCode cold = *parseRomCode("28 01 02 03 04 05 06");
  startOn({kSerialNumber, kThermometer, cold}, {},
          BusProfile{.celsius = {{kThermometer, 23.0}, {cold, -20.0}},
                     .alarmLimits = {{kThermometer, {0, 40}}, {cold, {-10, 40}}}});
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 3);
  const auto reads = [this](const RomCode& code) {
    for (int r = 0; r < window->DeviceList->topLevelItemCount(); ++r)
      if (row(r)[1] == QString::fromStdString(RomCodeText(code))) return window->DeviceList->topLevelItem(r);
    return static_cast<QTreeWidgetItem*>(nullptr);
  };
  ASSERT_TRUE(reads(cold) && reads(kThermometer));
  EXPECT_FALSE(reads(cold)->icon(7).isNull());
  EXPECT_EQ(reads(cold)->toolTip(7), QString::fromUtf8("Outside its alarm limits: -10 to 40 °C"));
  EXPECT_TRUE(reads(kThermometer)->icon(7).isNull());

  // Alarms marks them and shows only those; the others are kept, and shown again when
  // "Only in alarm" is turned off, searches or not.
  EXPECT_FALSE(window->OnlyInAlarm->isChecked());
  QTest::mouseClick(window->AlarmsButton, Qt::LeftButton);
  ASSERT_TRUE(searchEnds());
  EXPECT_TRUE(window->OnlyInAlarm->isChecked());
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 1);
  EXPECT_EQ(row(0)[1], "280102030405069E");
  EXPECT_FALSE(window->DeviceList->topLevelItem(0)->icon(7).isNull());
  EXPECT_TRUE(window->LastSearch->text().startsWith("In alarm: 1 device, ")) << window->LastSearch->text().toStdString();
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(window->DeviceList->topLevelItemCount(), 1);
  window->OnlyInAlarm->click();
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 3);
  ASSERT_TRUE(reads(cold) && reads(kThermometer));
  EXPECT_FALSE(reads(cold)->icon(7).isNull());
  EXPECT_TRUE(reads(kThermometer)->icon(7).isNull());

  simulator->setProfile(BusProfile{.celsius = {{kThermometer, 23.0}, {cold, 0.0}},
                                   .alarmLimits = {{kThermometer, {0, 40}}, {cold, {-10, 40}}}});
  QTest::mouseClick(window->AlarmsButton, Qt::LeftButton);
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(window->DeviceList->topLevelItemCount(), 0);
  EXPECT_EQ(window->LastSearch->text(), "No device is in alarm.");
  window->OnlyInAlarm->click();
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 3);
  EXPECT_TRUE(reads(cold)->icon(7).isNull());  // no longer in alarm
  EXPECT_TRUE(messages->shown.empty());
}

// A device keeps the time it was first seen while searches, a family filter and the
// alarms' filter rebuild the list; only its last seen moves on.
TEST_F(DevicesWindowTest, ADeviceKeepsItsFirstSeenAcrossSearchesFiltersAndAlarms) {
  const RomCode cold = *parseRomCode("28 01 02 03 04 05 06");
  startOn({kSerialNumber, cold}, {},
          BusProfile{.celsius = {{cold, -20.0}}, .alarmLimits = {{cold, {-10, 40}}}});
  ASSERT_TRUE(openDevices());  // its opening search found them
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 2);
  std::map<QString, QString> firstSeen;
  for (int r = 0; r < 2; ++r) firstSeen[row(r)[1]] = row(r)[4];
  auto now = std::chrono::system_clock::now() + 1h;
  window->SetClock([&now] { return now; });
  const auto expectFirstSeenKept = [&](const char* after, int rows) {
    SCOPED_TRACE(after);
    ASSERT_EQ(window->DeviceList->topLevelItemCount(), rows);
    for (int r = 0; r < rows; ++r) {
      ASSERT_TRUE(firstSeen.count(row(r)[1])) << row(r)[1].toStdString();
      EXPECT_EQ(row(r)[4], firstSeen[row(r)[1]]) << row(r)[1].toStdString();
    }
  };

  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  expectFirstSeenKept("a search", 2);
  EXPECT_EQ(row(0)[5], QString::fromStdString(LocalClockText(now)));
  now += 1min;
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  expectFirstSeenKept("another search", 2);

  window->FamilyFilter->setCurrentIndex(window->FamilyFilter->findData(0x28));
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  expectFirstSeenKept("a search of one family", 1);
  window->FamilyFilter->setCurrentIndex(0);
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  expectFirstSeenKept("a search of every family again", 2);

  QTest::mouseClick(window->AlarmsButton, Qt::LeftButton);
  ASSERT_TRUE(searchEnds());
  expectFirstSeenKept("the alarm search", 1);
  window->OnlyInAlarm->click();
  expectFirstSeenKept("the alarms' filter turned off", 2);
  EXPECT_TRUE(messages->shown.empty());
}

// On an open port the window lists the bus as it opens; Read pressed meanwhile does not
// stop that search but reads after it.
TEST_F(DevicesWindowTest, SearchesWhenItOpensAndAReadPressedMeanwhileFollows) {
  startOn({kSerialNumber, kThermometer});
  QTest::keyClick(form.get(), Qt::Key_F3);  // the search's end is not taken before the click
  window = form->Devices();
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->BusOperationRunning());
  window->ReadButton->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->Log->toPlainText().contains("  reading  "); }, kDeadlineMs))
      << window->LastSearch->text().toStdString();
  ASSERT_TRUE(searchEnds());
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 2);
  EXPECT_EQ(window->Log->toPlainText().count("  arrived  "), 2);
  EXPECT_TRUE(window->LastSearch->text().startsWith("2 devices, ")) << window->LastSearch->text().toStdString();
  EXPECT_EQ(window->ReadButton->text(), "Read");
  EXPECT_TRUE(messages->shown.empty());

  // A window opened again on a closed port makes no search.
  form->close();
  form.reset();
  createOnRealDevice();
  showWindow();
  form->ComPort1->Close();
  ASSERT_TRUE(openDevicesSearching());
  EXPECT_FALSE(window->BusOperationRunning());
  EXPECT_EQ(window->LastSearch->text(), "");
}

// "Read every" without the watch reads at its interval on its own, until it is off.
TEST_F(DevicesWindowTest, ReadEveryReadsWithoutTheWatchUntilOff) {
  startOn({kThermometer}, {}, BusProfile{.celsius = {{kThermometer, -0.5}}});
  ASSERT_TRUE(openDevices());
  const auto readings = [this] { return window->Log->toPlainText().count("  reading  "); };
  window->ReadEvery->setValue(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return readings() >= 1; }, kDeadlineMs));
  const auto first = std::chrono::steady_clock::now();
  ASSERT_TRUE(QTest::qWaitFor([&] { return readings() >= 2; }, kDeadlineMs));
  EXPECT_GE(std::chrono::steady_clock::now() - first, 800ms);  // at the interval, not at once
  EXPECT_FALSE(window->WatchButton->isChecked());
  EXPECT_TRUE(window->Log->toPlainText().contains("  -0.5000 °C"));

  window->ReadEvery->setValue(0);
  ASSERT_TRUE(searchEnds());
  const int read = readings();
  QTest::qWait(1500);
  EXPECT_EQ(readings(), read);
  EXPECT_TRUE(messages->shown.empty());
}

// At the default size every column shows all of its text, rows one height with the alarm
// mark or without; the widths the user sets and the splitters' sizes stay through new
// rows and a restart. Values that do not fit the window leave the defaults.
TEST_F(DevicesWindowTest, ColumnsFitAndTheirWidthsAndTheSplittersAreKept) {
  const RomCode cold = *parseRomCode("28 01 02 03 04 05 06");
  startOn({kSerialNumber, kThermometer, cold}, {},
          BusProfile{.celsius = {{kThermometer, 23.0625}, {cold, -20.0}}, .alarmLimits = {{cold, {-10, 40}}}});
  ASSERT_TRUE(openDevices());
  window->resize(DevicesWindow::kDefaultSize);
  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  QTest::qWait(0);
  QTreeWidget& list = *window->DeviceList;
  QHeaderView& header = *list.header();
  ASSERT_EQ(list.topLevelItemCount(), 3);
  EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
  for (int r = 0; r < list.topLevelItemCount(); ++r)
    for (int column = 0; column < list.columnCount(); ++column) {
      const QTreeWidgetItem& item = *list.topLevelItem(r);
      const int icon = item.icon(column).isNull() ? 0 : list.iconSize().width();
      EXPECT_LT(list.fontMetrics().horizontalAdvance(item.text(column)) + icon, header.sectionSize(column))
          << item.text(column).toStdString();
    }
  for (int r = 1; r < list.topLevelItemCount(); ++r)
    EXPECT_EQ(list.visualItemRect(list.topLevelItem(r)).height(), list.visualItemRect(list.topLevelItem(0)).height());
  std::vector<int> defaults;
  for (int column = 0; column < header.count(); ++column) defaults.push_back(header.sectionSize(column));

  window->resize(760, 540);  // within the offscreen screen, which a kept size is cut to
  QTest::qWait(0);
  header.resizeSection(0, 150);
  header.resizeSection(2, 61);
  const int listWidth = window->ListAndPane->sizes()[0];
  window->ListAndPane->setSizes({listWidth - 40, window->ListAndPane->sizes()[1] + 40});
  const QList<int> upper = window->UpperAndChart->sizes();
  window->UpperAndChart->setSizes({upper[0] + upper[2] - 100, upper[1], 100});  // the log at its least
  const QList<int> listAndPane = window->ListAndPane->sizes();
  const QList<int> upperAndChart = window->UpperAndChart->sizes();
  ASSERT_EQ(upperAndChart[2], 100);
  simulator->setDevices({kSerialNumber, kThermometer, cold, *parseRomCode("01 9F 3B 51 11 00 00")});
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  ASSERT_EQ(list.topLevelItemCount(), 4);
  EXPECT_EQ(header.sectionSize(0), 150);
  EXPECT_EQ(header.sectionSize(2), 61);

  form->close();
  const std::string settings = readSettings();
  EXPECT_NE(settings.find("\nColumns=150,"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\nListAndPane="), std::string::npos) << settings;
  EXPECT_NE(settings.find("\nUpperAndChart="), std::string::npos) << settings;
  form.reset();
  createOnRealDevice();
  showWindow();
  ASSERT_TRUE(openDevices());
  EXPECT_EQ(window->DeviceList->header()->sectionSize(0), 150);
  EXPECT_EQ(window->DeviceList->header()->sectionSize(2), 61);
  EXPECT_EQ(window->ListAndPane->sizes(), listAndPane);
  EXPECT_EQ(window->UpperAndChart->sizes(), upperAndChart);

  form->close();
  form.reset();
  writeSettings("[Main]\nCOMPort=" + simulator->terminalPath() +
                "\nBaudrate=9600\n[Devices]\nColumns=150,61\nListAndPane=0,-5\nUpperAndChart=a,b,c\n");
  createOnRealDevice();
  showWindow();
  ASSERT_TRUE(openDevices());
  window->resize(DevicesWindow::kDefaultSize);
  for (int column = 0; column < window->DeviceList->header()->count(); ++column) {
    if (column != DeviceRows::ReadingColumn) {  // it takes what the others leave
      EXPECT_EQ(window->DeviceList->header()->sectionSize(column), defaults[static_cast<size_t>(column)]) << column;
    }
  }
  EXPECT_GT(window->ListAndPane->sizes()[0], 0);
  EXPECT_TRUE(messages->shown.empty());
}

// The walk meets 10, 28EE.., 2801.. and 01, their first differing bits 4, 9 and 1; a pass
// after the first costs 58 round trips less the bit of its fork. Filtered, family 10,
// before 28 in the walk, costs no pass, and the second 28's pass is the last: its last
// fork, bit 1, lies in the family code.
TEST_F(DevicesWindowTest, TheFamilyFilterListsOneFamily) {
  startOn({kSerialNumber, kThermometer, *parseRomCode("28 01 02 03 04 05 06"),
           *parseRomCode("10 A1 B2 C3 D4 E5 F6")});
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 4);
  EXPECT_TRUE(window->LastSearch->text().endsWith(" ms, 218 round trips"))  // 58 + 54 + 49 + 57
      << window->LastSearch->text().toStdString();

  window->FamilyFilter->setCurrentIndex(window->FamilyFilter->findData(0x28));
  EXPECT_EQ(window->FamilyFilter->currentText(), "28 DS18B20");
  EXPECT_EQ(window->DeviceList->topLevelItemCount(), 0);
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), 2);
  EXPECT_EQ(row(0)[2], kThermometerPart);
  EXPECT_EQ(row(1)[2], kThermometerPart);
  EXPECT_TRUE(QRegularExpression("^2 devices, \\d+ ms, 107 round trips$")  // 58 + 49
                  .match(window->LastSearch->text())
                  .hasMatch())
      << window->LastSearch->text().toStdString();
  EXPECT_EQ(window->Log->toPlainText().count("arrived"), 6) << window->Log->toPlainText().toStdString();

  // The watch's searches keep to the family too.
  int searches = 0;
  QObject::connect(&window->Runner(), &DeviceSearchRunner::finished, window, [&] { ++searches; });
  key(Qt::Key_F6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return searches >= 3; }, kDeadlineMs));
  key(Qt::Key_F6);
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(window->DeviceList->topLevelItemCount(), 2);
  EXPECT_EQ(window->Log->toPlainText().count("arrived"), 6) << window->Log->toPlainText().toStdString();

  // A read of a family with no thermometer on the bus says which family it looked at.
  window->FamilyFilter->setCurrentIndex(window->FamilyFilter->findData(0x0C));
  ASSERT_EQ(window->FamilyFilter->currentData().toInt(), 0x0C);
  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  EXPECT_TRUE(window->LastSearch->text().endsWith("; No thermometer of family 0C on the bus."))
      << window->LastSearch->text().toStdString();
  EXPECT_TRUE(messages->shown.empty());
}

// Local times are those of UTC here, so the log's texts can be written out.
class SavedLog : public DevicesWindowTest {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) zoneBefore = zone;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (zoneBefore)
      setenv("TZ", zoneBefore->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  void searchAt(std::chrono::system_clock::time_point time) {
    window->SetClock([time] { return time; });
    key(Qt::Key_F5);
    ASSERT_TRUE(searchEnds());
  }
  void saveTo(const std::filesystem::path& path) {
    window->SetSavePathChooser([path](QWidget*) { return QString::fromStdString(path.string()); });
    key(Qt::CTRL | Qt::Key_S);
  }
  std::optional<std::string> zoneBefore;
};

const auto kNoon = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 12h + 4min + 31s +
                   250ms;

TEST_F(SavedLog, IsTheCsvOfArrivalsAndDepartures) {
  startOn({});  // they come after the window's opening search
  ASSERT_TRUE(openDevices());
  simulator->setDevices({kSerialNumber, kThermometer});
  searchAt(kNoon);
  simulator->setDevices({kThermometer});
  searchAt(kNoon + 1s);
  searchAt(kNoon + 2s);  // the second miss: gone
  expectRow(row(1), "01AABBCCDDEEFF2F", kSerialNumberPart, "gone");

  const auto path = folder / "devices.csv";
  saveTo(path);
  EXPECT_TRUE(messages->shown.empty());
  std::ifstream in(path, std::ios::binary);
  const std::string csv{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(csv,
            "time,event,ROM code,name,family,reading,unit,property\r\n"
            "2026-12-16T12:04:31.250+00:00,arrived,28EE94F72716018D,,"
            "DS18B20 programmable-resolution thermometer,,,\r\n"
            "2026-12-16T12:04:31.250+00:00,arrived,01AABBCCDDEEFF2F,,"
            "\"DS2401, DS1990A silicon serial number\",,,\r\n"
            "2026-12-16T12:04:33.250+00:00,left,01AABBCCDDEEFF2F,,"
            "\"DS2401, DS1990A silicon serial number\",,,\r\n");
}

TEST_F(SavedLog, AnUnwritableTargetGivesTheErrorBoxAndLeavesNoFile) {
  startOn({kThermometer});
  ASSERT_TRUE(openDevices());
  searchAt(kNoon);
  const auto target = folder / "devices.csv";
  std::filesystem::create_directory(target);  // a folder cannot be replaced by a file

  saveTo(target);
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_EQ(messages->shown[0].text,
            QString::fromStdString("Cannot save the log to " + target.string() +
                                   ": Is a directory."));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Tessik.INI", "devices.csv"}));
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

// A user who may write the folder saves over a file that root owns: a new copy could not
// keep that owner, so the file stays as it was, and the user is told.
TEST_F(SavedLog, AFileOfAnotherOwnerIsLeftAsItWasAndTheUserTold) {
  startOn({kThermometer});
  ASSERT_TRUE(openDevices());
  searchAt(kNoon);
  const auto shared = folder / "shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);  // a folder of the test's own: let nobody in
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);  // everyone may write here
  const auto target = shared / "devices.csv";
  std::ofstream(target) << "old\n";
  window->SetSavePathChooser([target](QWidget*) { return QString::fromStdString(target.string()); });

  const auto said = TChildProcess::Run(kNobody, [this] {
    window->SaveLogClick();
    return std::string("saved");
  });
  ASSERT_TRUE(said.has_value()) << "the child could not become nobody";
  EXPECT_EQ(*said, "exception: Cannot save the log to " + target.string() +
                       ": the file belongs to another user, whose ownership a new copy cannot "
                       "keep. The file is left as it was.");
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), {}), 1) << "a leftover copy";
}

}  // namespace

// The panels of the other families, each driven through its widgets.
class FamilyPanelTest : public DevicesWindowTest {
 protected:
  template <typename Panel>
  Panel* openOn(std::vector<RomCode> devices, BusProfile profile = {}) {
    startOn(devices, {}, std::move(profile));
    if (!openDevices()) return nullptr;
    key(Qt::Key_F5);
    if (!searchEnds()) return nullptr;
    return select<Panel>(devices.front());
  }
  // The device's row made current: its panel, settled.
  template <typename Panel>
  Panel* select(const RomCode& code) {
    window->DeviceList->setCurrentItem(window->DeviceList->topLevelItem(rowOf(code)));
    auto* panel = dynamic_cast<Panel*>(window->Pane->currentPanel());
    if (panel) settle(panel->ReadButton);
    return panel;
  }
  int rowOf(const RomCode& code) const {
    for (int index = 0; index < window->DeviceList->topLevelItemCount(); ++index)
      if (row(index)[1] == QString::fromStdString(RomCodeText(code))) return index;
    return -1;
  }
  void settle(QPushButton* button) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled() && !window->BusOperationRunning(); }, kDeadlineMs));
  }
  // Another program's write to the device, on the wire just before the panel's next bus
  // work: what the panel shows is then out of date.
  void changedMeanwhile(const RomCode& code, std::function<void(DeviceLink&)> change) {
    auto pending = std::make_shared<std::atomic<bool>>(true);
    window->Runner().setExchangeFactory([code, change, pending](TComPort& port) -> std::unique_ptr<ByteExchange> {
      auto exchange = std::make_unique<ComPortExchange>(port);
      if (pending->exchange(false)) {
        PassiveAdapter master(*exchange);
        AddressedDevice device(master, code, [](std::chrono::microseconds time) {
          return SleepUnlessStopped(time, [] { return false; });
        });
        DeviceLink link(device);
        change(link);
      }
      return exchange;
    });
  }
};

// A switch click writes its own channel over the device's state read just before: a
// channel another program switched since the panel's read stays as that program left it.
TEST_F(FamilyPanelTest, ASwitchClickChangesOnlyItsChannelOfTheStateTheDeviceHasNow) {
  const RomCode ds2413 = *parseRomCode("3A 51 7C 21 00 00 00");
  auto* panel = openOn<SwitchPanel>({ds2413});
  ASSERT_TRUE(panel);
  const auto switches = [&] { return panel->Switch[0]->text() + ' ' + panel->Switch[1]->text(); };
  ASSERT_EQ(switches(), "off off");

  changedMeanwhile(ds2413, [](DeviceLink& link) { WriteSwitch(link, 0x02); });  // B on
  QTest::mouseClick(panel->SwitchButton[0], Qt::LeftButton);                   // "Switch on"
  settle(panel->ReadButton);
  EXPECT_EQ(panel->Status->text(), "Switched and read back.");
  EXPECT_EQ(switches(), "on on");

  // The clicked channel itself switched meanwhile: it goes where its button said.
  changedMeanwhile(ds2413, [](DeviceLink& link) { WriteSwitch(link, 0x00); });
  EXPECT_EQ(panel->SwitchButton[0]->text(), "Switch off");
  QTest::mouseClick(panel->SwitchButton[0], Qt::LeftButton);
  settle(panel->ReadButton);
  EXPECT_EQ(switches(), "off off");
  QTest::mouseClick(panel->ReadButton, Qt::LeftButton);  // what the device holds
  settle(panel->ReadButton);
  EXPECT_EQ(switches(), "off off");
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(FamilyPanelTest, SwitchesAreSwitchedAndReadBack) {
  application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
  const RomCode ds2413 = *parseRomCode("3A 51 7C 21 00 00 00");
  auto* panel = openOn<SwitchPanel>({ds2413}, {.inputs = {{ds2413, 0xFD}}});
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->Channel[0]->text(), "A");
  EXPECT_EQ(panel->Sensed[1]->text(), "low");  // held low from outside
  EXPECT_EQ(panel->Switch[0]->text(), "off");
  EXPECT_FALSE(panel->Channel[2]->isVisibleTo(panel));
  QTest::mouseClick(panel->SwitchButton[0], Qt::LeftButton);
  settle(panel->ReadButton);
  EXPECT_EQ(panel->Status->text(), "Switched and read back.");
  EXPECT_EQ(panel->Switch[0]->text(), "on");
  EXPECT_EQ(panel->Sensed[0]->text(), "low");
  EXPECT_EQ(panel->SwitchButton[0]->text(), "Switch off");
  panel->ReadButton->setFocus();
  key(Qt::Key_F1);
  EXPECT_EQ(application.HelpViewer().currentContext(), SwitchPanel::kHelpContext);

  simulator->setProfile({.dropsWrites = {ds2413}});
  QTest::mouseClick(panel->SwitchButton[1], Qt::LeftButton);
  settle(panel->ReadButton);
  EXPECT_TRUE(panel->Status->text().startsWith("The switch did not take the write")) << panel->Status->text().toStdString();
  EXPECT_EQ(panel->Switch[1]->text(), "off");
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(FamilyPanelTest, EightChannelsShowTheirActivityAndResetIt) {
  const RomCode ds2408 = *parseRomCode("29 6B 02 0E 00 00 00");
  auto* panel = openOn<SwitchPanel>({ds2408});
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->Channel[7]->isVisibleTo(panel));
  EXPECT_TRUE(panel->ResetActivityButton->isVisibleTo(panel));
  QTest::mouseClick(panel->SwitchButton[2], Qt::LeftButton);
  settle(panel->ReadButton);
  EXPECT_EQ(panel->Activity[2]->text(), "yes");
  QTest::mouseClick(panel->ResetActivityButton, Qt::LeftButton);
  settle(panel->ReadButton);
  EXPECT_EQ(panel->Status->text(), "Activity latches reset.");
  EXPECT_EQ(panel->Activity[2]->text(), "no");
  EXPECT_EQ(panel->Switch[2]->text(), "on");
}

TEST_F(FamilyPanelTest, MemoryIsEditedWrittenSavedAndLoaded) {
  application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
  const RomCode ds2431 = *parseRomCode("2D 4F 1E 7A 01 00 00");
  auto* panel = openOn<MemoryPanel>({ds2431}, {.memory = {{ds2431, {0x54, 0x65, 0x73, 0x73}}},
                                               .protectedPages = {{ds2431, {3}}}});
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->Hex->rowCount(), 8);  // its items are used below
  EXPECT_EQ(panel->Hex->item(0, 0)->text(), "54");
  EXPECT_TRUE(panel->Hex->item(0, MemoryPanel::kTextColumn)->text().startsWith("Tess"));
  EXPECT_TRUE(panel->Summary->text().contains("Write-protected: page 3")) << panel->Summary->text().toStdString();

  panel->Hex->item(0, 4)->setText("69");
  EXPECT_NE(panel->Hex->item(0, 4)->background(), panel->Hex->item(0, 5)->background());  // marked
  QTest::mouseClick(panel->WriteButton, Qt::LeftButton);
  settle(panel->ReadButton);
  EXPECT_EQ(panel->Status->text(), "Written and read back.");
  EXPECT_EQ(panel->Hex->item(0, 4)->background(), panel->Hex->item(0, 5)->background());
  QTest::mouseClick(panel->ReadButton, Qt::LeftButton);
  settle(panel->ReadButton);
  EXPECT_TRUE(panel->Hex->item(0, MemoryPanel::kTextColumn)->text().startsWith("Tessi"));

  // A write-protected page is shaded, its first row named, and its bytes not typed into.
  EXPECT_EQ(panel->Hex->verticalHeaderItem(6)->text(), "p3 0060");
  EXPECT_EQ(panel->Hex->verticalHeaderItem(7)->text(), "0070");
  EXPECT_FALSE(panel->Hex->item(6, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(panel->Hex->item(5, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_NE(panel->Hex->item(6, 0)->background(), panel->Hex->item(5, 0)->background());
  panel->Hex->item(6, 0)->setText("00");  // offset 0x60, page 3
  EXPECT_EQ(panel->Status->text(), "Page 3 cannot be written: its bytes stay as they are.");
  EXPECT_EQ(panel->Hex->item(6, 0)->text(), "FF");

  // Save keeps what the device holds: with an edit not written, it asks first.
  EXPECT_TRUE(QRegularExpression("^2D4F1E7A01000040-\\d{4}-\\d\\d-\\d\\d-\\d{4}\\.bin$")
                  .match(panel->SuggestedSaveName())
                  .hasMatch())
      << panel->SuggestedSaveName().toStdString();
  const QString saved = QString::fromStdString((folder / "memory.bin").string());
  panel->SetSavePathChooser([&](QWidget*) { return saved; });
  panel->Hex->item(0, 5)->setText("21");
  int asked = 0;
  bool answer = false;
  panel->SetConfirmation([&](QWidget*, const QString&) {
    ++asked;
    return answer;
  });
  QTest::mouseClick(panel->SaveButton, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(QFile::exists(saved)) << "saved though the question was answered no";
  answer = true;
  QTest::mouseClick(panel->SaveButton, Qt::LeftButton);
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(bytes.size(), 128);
  EXPECT_EQ(bytes.left(6), QByteArray("Tessi\xFF", 6)) << "the edit not written was saved";

  const QString large = QString::fromStdString((folder / "large.bin").string());
  QFile big(large);
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(QByteArray(129, 'x'));
  big.close();
  panel->SetLoadPathChooser([&](QWidget*) { return large; });
  QTest::mouseClick(panel->LoadButton, Qt::LeftButton);
  EXPECT_TRUE(panel->Status->text().contains("nothing was loaded")) << panel->Status->text().toStdString();
  EXPECT_EQ(panel->shownBytes()[0], 0x54);

  panel->Hex->setFocus();
  key(Qt::Key_F1);
  EXPECT_EQ(application.HelpViewer().currentContext(), MemoryPanel::kHelpContext);
  EXPECT_TRUE(messages->shown.empty());
}

// Write lays the edited bytes over the memory as the device holds it just before: a
// byte between two edits that another program changed since the panel's read keeps
// that program's value.
TEST_F(FamilyPanelTest, AMemoryWriteKeepsTheBytesChangedSinceTheRead) {
  const RomCode ds2431 = *parseRomCode("2D 4F 1E 7A 01 00 00");
  auto* panel = openOn<MemoryPanel>({ds2431}, {.memory = {{ds2431, {'T', 'e', 's', 's'}}}});
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->Hex->rowCount(), 8);
  panel->Hex->item(0, 0)->setText("74");  // t
  panel->Hex->item(0, 3)->setText("53");  // S
  changedMeanwhile(ds2431, [](DeviceLink& link) { DeviceMemory(link, *FindMemoryLayout(0x2D)).write(1, {'E'}); });
  QTest::mouseClick(panel->WriteButton, Qt::LeftButton);
  settle(panel->ReadButton);
  EXPECT_EQ(panel->Status->text(), "Written and read back.");
  QTest::mouseClick(panel->ReadButton, Qt::LeftButton);
  settle(panel->ReadButton);
  ASSERT_EQ(panel->shownBytes().size(), 128u);
  EXPECT_EQ(Bytes(panel->shownBytes().begin(), panel->shownBytes().begin() + 5), (Bytes{'t', 'E', 's', 'S', 0xFF}));
  EXPECT_TRUE(messages->shown.empty());
}

// A file loaded after a read that failed is written over what the device holds: the bytes
// after the file's keep their value.
TEST_F(FamilyPanelTest, AFileLoadedAfterAFailedReadIsWrittenOverTheDevicesBytes) {
  const RomCode ds2431 = *parseRomCode("2D 4F 1E 7A 01 00 00");
  startOn({ds2431}, {}, {.memory = {{ds2431, {'T', 'e', 's', 's'}}}});
  ASSERT_TRUE(openDevices());
  key(Qt::Key_F5);
  ASSERT_TRUE(searchEnds());
  simulator->setDevices({});
  auto* panel = select<MemoryPanel>(ds2431);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->Status->text(), "The device is not on the bus.");

  simulator->setDevices({ds2431});
  const QString path = QString::fromStdString((folder / "part.bin").string());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("ca");
  file.close();
  panel->SetLoadPathChooser([&](QWidget*) { return path; });
  QTest::mouseClick(panel->LoadButton, Qt::LeftButton);
  QTest::mouseClick(panel->WriteButton, Qt::LeftButton);
  settle(panel->ReadButton);
  EXPECT_EQ(panel->Status->text(), "Written and read back.");
  QTest::mouseClick(panel->ReadButton, Qt::LeftButton);
  settle(panel->ReadButton);
  ASSERT_EQ(panel->shownBytes().size(), 128u);
  EXPECT_EQ(Bytes(panel->shownBytes().begin(), panel->shownBytes().begin() + 5), (Bytes{'c', 'a', 's', 's', 0xFF}));
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(FamilyPanelTest, AnEpromSaysItCannotBeProgrammed) {
  const RomCode ds2502 = *parseRomCode("09 72 C4 1A 00 00 00");
  auto* panel = openOn<MemoryPanel>({ds2502});
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->Summary->text().contains("cannot be programmed through a passive adapter"));
  EXPECT_FALSE(panel->WriteButton->isEnabled());
  ASSERT_TRUE(panel->Hex->item(0, 0));
  EXPECT_FALSE(panel->Hex->item(0, 0)->flags() & Qt::ItemIsEditable);
}

// The A/D converter's four inputs, in the panel, the Reading column and the chart, each
// a line against the volt axis; F1 in the panel opens its topic.
TEST_F(FamilyPanelTest, TheAdConverterShowsItsFourInputs) {
  application.SetHelpFile(QStringLiteral(TESSIK_HELP_FILE));
  const RomCode converter = *parseRomCode("20 5A 31 C7 00 00 00");
  auto* panel = openOn<AdConverterPanel>({converter}, {.adInputs = {{converter, {1.5, 0, 5.1, 2.5}}}});
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->Input[0]->text(), "1.500 V");
  EXPECT_EQ(panel->Input[2]->text(), "5.100 V");
  EXPECT_TRUE(panel->Status->text().isEmpty()) << panel->Status->text().toStdString();

  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(row(rowOf(converter))[7], "A 1.500 V, B 0.000 V, C 5.100 V, D 2.500 V");
  QStringList lines;
  for (const auto& [legend, line] : ChartLines(window->Chart->chartView())) lines << legend + ' ' + line.unit;
  const QString name = QString::fromStdString(RomCodeText(converter));
  EXPECT_EQ(lines, (QStringList{name + " volt.A V", name + " volt.B V", name + " volt.C V", name + " volt.D V"}));
  for (QChartView* plot : window->Chart->chartView()->findChildren<QChartView*>()) {
    const QString unit = plot->chart()->axes(Qt::Vertical).front()->titleText();
    EXPECT_EQ(plot->isVisible(), unit == "V") << unit.toStdString() << ": a plot without lines is hidden";
  }

  panel->ReadButton->setFocus();
  key(Qt::Key_F1);
  EXPECT_EQ(application.HelpViewer().currentContext(), AdConverterPanel::kHelpContext);
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(FamilyPanelTest, CountersAndTheBatteryMonitorShowTheirValuesAndReadings) {
  const RomCode counter = *parseRomCode("1D 2A 9F 05 00 00 00");
  const RomCode monitor = *parseRomCode("26 E1 07 6C 01 00 00");
  auto* counterPanel = openOn<CounterPanel>({counter, monitor}, {.celsius = {{monitor, 21.5}},
                                                                 .counters = {{counter, {1234, 5}}},
                                                                 .voltages = {{monitor, {5.02, 2.37}}}});
  ASSERT_TRUE(counterPanel);
  EXPECT_EQ(counterPanel->CounterA->text(), "1234");
  EXPECT_EQ(counterPanel->CounterB->text(), "5");

  auto* monitorPanel = select<BatteryMonitorPanel>(monitor);
  ASSERT_TRUE(monitorPanel);
  EXPECT_EQ(monitorPanel->Temperature->text(), QString::fromUtf8("21.50 °C"));
  EXPECT_EQ(monitorPanel->Vad->text(), "2.37 V");
  EXPECT_TRUE(monitorPanel->Humidity->text().endsWith("%RH"));

  key(Qt::Key_F9);
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(row(rowOf(counter))[7], "A 1234, B 5");
  EXPECT_EQ(row(rowOf(monitor))[7], QString::fromUtf8("21.50 °C, VDD 5.02 V, VAD 2.37 V"));

  // Every quantity has a line, "name quantity", in the plot of its unit; a name given
  // later names them all; the counter's counts have a plot of their own.
  window->DeviceList->topLevelItem(rowOf(monitor))->setText(0, "Akku");
  std::map<QString, std::pair<QString, double>> lines;  // by legend: the plot's unit, the last value
  const auto drawn = ChartLines(window->Chart->chartView());
  for (const auto& [legend, line] : drawn) lines[legend] = {line.unit, line.points.last().y()};
  const QString counterName = QString::fromStdString(RomCodeText(counter));
  EXPECT_EQ(lines, (std::map<QString, std::pair<QString, double>>{
                       {"Akku temperature", {QString::fromUtf8("°C"), 21.5}},
                       {"Akku VDD", {"V", 5.02}},
                       {"Akku VAD", {"V", 2.37}},
                       {"Akku humidity", {"%", lines["Akku humidity"].second}},
                       {counterName + " counter.A", {"counts", 1234}},
                       {counterName + " counter.B", {"counts", 5}}}));
  EXPECT_GT(lines["Akku humidity"].second, 0);
  ASSERT_TRUE(drawn.contains("Akku VAD"));
  QLineSeries* vad = drawn.at("Akku VAD").series;
  emit vad->hovered(vad->points().last(), true);
  EXPECT_TRUE(QToolTip::text().endsWith("  2.37 V")) << QToolTip::text().toStdString();

  // In kelvin its temperature, in the panel, the list and the chart; its volts stay volts.
  window->Units->setCurrentIndex(window->Units->findText("K"));
  EXPECT_EQ(monitorPanel->Temperature->text(), "294.65 K");
  EXPECT_EQ(row(rowOf(monitor))[7], "294.65 K, VDD 5.02 V, VAD 2.37 V");
  const ChartLine temperature = ChartLines(window->Chart->chartView()).at("Akku temperature");
  EXPECT_EQ(temperature.unit, "K");
  EXPECT_DOUBLE_EQ(temperature.points.last().y(), 294.65);
  EXPECT_EQ(ChartLines(window->Chart->chartView()).at("Akku VAD").unit, "V");
  EXPECT_TRUE(messages->shown.empty());
}

// The pane is as wide for every family, each of its buttons in full view at the default
// size, and the read-only panels' values sit right above "Read again".
TEST_F(FamilyPanelTest, ThePaneKeepsOneWidthForEveryFamilyAndShowsEveryButton) {
  std::vector<RomCode> devices{kThermometer, kSerialNumber};
  for (const char* code : {"3A 51 7C 21 00 00 00", "29 6B 02 0E 00 00 00", "12 3D 88 41 00 00 00",
                           "2D 4F 1E 7A 01 00 00", "23 81 5C 33 00 00 00", "09 72 C4 1A 00 00 00",
                           "1D 2A 9F 05 00 00 00", "26 E1 07 6C 01 00 00", "20 5A 31 C7 00 00 00"})
    devices.push_back(*parseRomCode(code));
  startOn(devices);
  ASSERT_TRUE(openDevices());
  ASSERT_EQ(window->DeviceList->topLevelItemCount(), static_cast<int>(devices.size()));
  window->resize(DevicesWindow::kDefaultSize);
  QTest::qWait(100);  // the layouts' turn
  const int paneWidth = window->Pane->width();
  const int listWidth = window->DeviceList->width();
  for (const RomCode& code : devices) {
    SCOPED_TRACE(RomCodeText(code));
    window->DeviceList->setCurrentItem(window->DeviceList->topLevelItem(rowOf(code)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->BusOperationRunning(); }, kDeadlineMs));
    QTest::qWait(0);  // the layouts' turn
    EXPECT_EQ(window->Pane->width(), paneWidth);
    EXPECT_EQ(window->DeviceList->width(), listWidth);
    for (QPushButton* button : window->Pane->findChildren<QPushButton*>()) {
      if (!button->isVisible()) continue;
      const QRect inPane(button->mapTo(window->Pane, QPoint()), button->size());
      EXPECT_TRUE(window->Pane->rect().contains(inPane)) << button->text().toStdString();
      EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    if (auto* panel = dynamic_cast<ReadOnlyPanel*>(window->Pane->currentPanel())) {
      int valuesEnd = 0;
      for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisible() && label->y() < panel->ReadButton->y())
          valuesEnd = std::max(valuesEnd, label->geometry().bottom());
      EXPECT_LE(panel->ReadButton->y() - valuesEnd, 16);
    }
  }
}

#pragma once
// The Devices window: the whole bus listed by a search, a watch that repeats it, the
// thermometers read on demand or at an interval while watching, and a log of the
// devices that arrived and left and of the readings, and a chart of the readings.
// Devices have names the user gives them (kept in [Names]); the pane beside the list
// shows the selected device and what it can do. "Alarms" marks the devices in alarm and
// "Only in alarm" hides the others; a family filter narrows every search to one family.
// The window searches when it opens on an open port; "Read every" reads at its interval
// with or without the watch.
//
// Each search and the pane's work run in turn on the bus-work queue, which holds the
// wire meanwhile; the main window's commands do not start meanwhile, and a search does
// not start while one of them runs. Widgets are touched on this window's thread only.

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ShownNames.h"
#include "DeviceRows.h"
#include "DevicePanel.h"
#include "BusWorkQueue.h"
#include "DeviceSearchRunner.h"
#include "DeviceReading.h"
#include "DeviceWatcher.h"
#include "ReadInterval.h"
#include "WatchTicker.h"

class DevicePane;
class DevicesLayout;
class FamilyChoiceBox;
class OwServer;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class ReadingChartBox;
class TApplication;
class TComPort;
class TemperatureUnitChoice;
class WireAccess;

class DevicesWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 1400;
  static constexpr int kPaneHelpContext = 1410;  // names, the chart and the panels
  static constexpr std::chrono::milliseconds kWorkRetryInterval{250};  // the pane's work waiting for the wire
  static constexpr QSize kDefaultSize{1200, 860};  // every column, the pane and the chart in view at first

  DevicesWindow(TComPort& port, WireAccess& wire, TApplication& application,
                std::string iniPath, QWidget* parent = nullptr);
  ~DevicesWindow() override;

  QTreeWidget* DeviceList;
  DevicePane* Pane;  // the selected device
  QPushButton* SearchButton;  // "Stop" while a search of its own runs
  FamilyChoiceBox* FamilyFilter;
  QPushButton* WatchButton;   // checked while watching
  QPushButton* ReadButton;    // "Stop" while a read of its own runs
  QSpinBox* ReadEvery;        // seconds between reads; 0 is "off"
  QPushButton* AlarmsButton;  // marks the devices in alarm, and shows only those
  QCheckBox* OnlyInAlarm;     // the list shows only the devices marked in alarm
  QSplitter* ListAndPane;
  QSplitter* UpperAndChart;   // the list and the pane, the chart, the log
  QPushButton* ChartButton;      // checked while the chart is shown
  QPushButton* SaveChartButton;
  QPushButton* SaveLogButton;
  TemperatureUnitChoice* Units;  // of the temperatures shown and entered, kept in [Devices]
  ReadingChartBox* Chart;
  QPlainTextEdit* Log;
  QLabel* LastSearch;  // what the last search did
  QLabel* Serving;     // while the bus is served: where, and to how many clients

  void SearchClick();
  void WatchToggled(bool checked);
  void ReadClick();
  void AlarmsClick();
  void NameClick();  // edits the current row's name in place
  void SaveLogClick();
  void SaveChartClick();
  void CopyRowsClick();
  void CopyRomCodeClick();
  void CopyBusPathClick();
  // Serves the bus over the owserver protocol on [Server] Listen= and ReadOnly=, or stops;
  // throws when the address cannot be listened on.
  void ServeBus(bool on);
  // 1-Wire -> "Adapter..." chose another: the runs from now on use it.
  void AdapterChanged();
  bool ServingBus() const { return server_ != nullptr; }

  // True while a search or a read holds the wire and the worker uses the port.
  bool BusOperationRunning() const { return queue_.running(); }
  // The search the window makes when it is first shown has ended, or was not made.
  bool OpeningSearchDone() const { return opening_ == Opening::Done; }
  DeviceSearchRunner& Runner() { return queue_.runner(); }
  BusWorkQueue& Queue() { return queue_; }

  // Asked for the file "Save log..." writes; empty: cancelled. Tests put their own here.
  using SavePathChooser = std::function<QString(QWidget* parent)>;
  void SetSavePathChooser(SavePathChooser chooser) { savePathChooser_ = std::move(chooser); }
  // Asked for the file "Save chart..." writes: a .png or .svg path; empty: cancelled.
  void SetChartPathChooser(SavePathChooser chooser) { chartPathChooser_ = std::move(chooser); }
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 signals:
  // The wire is free again and the port back on the window's thread.
  void BusOperationEnded();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void createControls();
  void layOut(QWidget* readEveryLabel, QWidget* unitsLabel);
  void createActions();
  void guarded(void (DevicesWindow::*handler)());
  void watchTick();
  void readEveryChanged();
  void readEveryTick();
  // Who asked for a run: a click, the window's opening, the watch, or "Read every".
  enum class Asker { User, Opening, Watch, Interval };
  bool afterOpening(void (DevicesWindow::*click)());
  void startRun(Asker asker, bool readThermometers, SearchScope scope);
  void filterChanged();
  void unitChanged();
  void searchFinished(const DeviceSearchRun& run);
  void alarmsFinished(const SearchResult& result);
  void logEvents(const std::vector<DeviceEvent>& events);
  void logReadings(const BusReading& reading);
  void showButtonsIdle();
  void stopWatch();
  void showDevices();
  void showSelected();
  void nameEdited(const RomCode& code, const std::string& name);
  void showProblem(const QString& text);
  void showContextMenu(const QPoint& at);

  TComPort& port_;
  TApplication& application_;
  std::string iniPath_;
  BusWorkQueue queue_;
  std::unique_ptr<OwServer> server_;  // goes before the queue it submits to
  DeviceWatcher watcher_;
  std::vector<DeviceEvent> events_;  // the log, in order
  std::map<RomCode, DeviceReading> readings_;  // the latest of each thermometer
  ShownNames names_;
  std::unique_ptr<DeviceRows> rows_;
  std::unique_ptr<DevicesLayout> layout_;
  bool alarmsRunning_ = false;
  enum class Opening { Due, Searching, Done };
  Opening opening_ = Opening::Due;  // the search of the first show
  void (DevicesWindow::*afterOpening_)() = nullptr;  // a click during it
  bool readRequested_ = false;  // by Read while watching, for the watch's next turn
  std::vector<RomCode> knownBus_;  // found by the watch's last search: the next verifies it
  WatchTicker watchTicker_;
  ReadInterval readInterval_;
  SavePathChooser savePathChooser_;
  SavePathChooser chartPathChooser_;
  Clock clock_ = [] { return std::chrono::system_clock::now(); };
};

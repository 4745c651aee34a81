#pragma once
// The Devices window: the whole bus listed by a search, a watch that repeats it, the
// thermometers read on demand or at an interval while watching, and a log of the
// devices that arrived and left and of the readings, and a chart of the readings.
// Devices have names the user gives them (kept in [Names]); the pane beside the list
// shows the selected device and what it can do. "Alarms" lists the devices in alarm,
// and a family filter narrows every search to one family.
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

#include "DeviceNames.h"
#include "DevicePanel.h"
#include "BusWorkQueue.h"
#include "DeviceSearchRunner.h"
#include "DeviceReading.h"
#include "DeviceWatcher.h"
#include "WatchTicker.h"

class DevicePane;
class OwServer;
class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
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

  DevicesWindow(TComPort& port, WireAccess& wire, TApplication& application,
                std::string iniPath, QWidget* parent = nullptr);
  ~DevicesWindow() override;

  QTreeWidget* DeviceList;
  DevicePane* Pane;  // the selected device
  QPushButton* SearchButton;  // "Stop" while a search of its own runs
  QComboBox* FamilyFilter;    // "All families", or the one family every search lists
  QPushButton* WatchButton;   // checked while watching
  QPushButton* ReadButton;    // "Stop" while a read of its own runs
  QSpinBox* ReadEvery;        // seconds between reads while watching; 0 is "off"
  QPushButton* AlarmsButton;  // lists only the devices in alarm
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
  bool ServingBus() const { return server_ != nullptr; }

  // True while a search or a read holds the wire and the worker uses the port.
  bool BusOperationRunning() const { return queue_.running(); }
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
  void createActions();
  void guarded(void (DevicesWindow::*handler)());
  void watchTick();
  bool readDue() const;
  void startRun(bool fromWatch, bool readThermometers, SearchScope scope);
  SearchScope filterScope() const;
  void filterChanged();
  void unitChanged();
  void searchFinished(const DeviceSearchRun& run);
  void alarmsFinished(const SearchResult& result);
  void logEvents(const std::vector<DeviceEvent>& events);
  void logReadings(const BusReading& reading);
  void showButtonsIdle();
  void stopWatch();
  void showDevices();
  void showRow(QTreeWidgetItem& item, const WatchedDevice& device);
  void showSelected();
  void nameEdited(QTreeWidgetItem* item, int column);
  void loadNames();
  std::string nameOf(const RomCode& code) const;
  QString legendOf(const RomCode& code) const;
  void showProblem(const QString& text);
  void showContextMenu(const QPoint& at);
  QStringList selectedRows(int column) const;
  QString rowText(const QTreeWidgetItem& item, int column) const;

  TApplication& application_;
  std::string iniPath_;
  BusWorkQueue queue_;
  std::unique_ptr<OwServer> server_;  // goes before the queue it submits to
  DeviceWatcher watcher_;
  std::vector<DeviceEvent> events_;  // the log, in order
  std::map<RomCode, DeviceReading> readings_;  // the latest of each thermometer
  DeviceNames names_;
  std::map<RomCode, std::string> nameList_;  // as last read or written
  std::vector<RomCode> rowCodes_;            // the device of each row
  std::optional<std::vector<WatchedDevice>> alarmList_;  // while the list shows the alarms
  bool alarmsRunning_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastReadStarted_;
  bool readRequested_ = false;  // by Read while watching, for the watch's next turn
  std::vector<RomCode> knownBus_;  // found by the watch's last search: the next verifies it
  WatchTicker watchTicker_;
  SavePathChooser savePathChooser_;
  SavePathChooser chartPathChooser_;
  Clock clock_ = [] { return std::chrono::system_clock::now(); };
};

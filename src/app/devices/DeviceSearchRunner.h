#pragma once
// Runs one search of the bus on a worker thread, so the window stays responsive; a
// read run then converts and reads the thermometers it found. The same worker runs
// the device pane's work on one device.
// The caller holds the wire for the whole search and leaves the port to the worker
// until finished() arrives; the result comes back on the thread that owns the runner.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AdapterChoice.h"
#include "AddressedDevice.h"
#include "BusMaster.h"
#include "ByteExchange.h"
#include "LastSeenBus.h"
#include "RomSearch.h"
#include "ThermometerReader.h"

class PassiveAdapter;
class PortAdapter;
class TComPort;

// What a piece of work gets on the worker: the bus, its idle wait and the stop request.
struct WorkerBus {
  BusMaster& master;
  AddressedDevice::IdleWait idle;
  AddressedDevice::StopRequest stopRequested;
};

// What one search run came to: a result, the port failure that ended it, or both when
// the port failed during the read after the search.
struct DeviceSearchRun {
  bool work = false;  // a run of startWork: no search
  std::function<void()> workDone;  // what the work gave, to be run on the runner's thread
  std::optional<SearchResult> result;
  std::optional<BusReading> reading;  // a read run's, after a search that ran to its end
  int portError = 0;      // the errno of a failed port operation, 0 for none
  std::string errorText;  // the failure's own text, empty with a result
  // Under auto, the first search after the adapter was found says which one it is: "a
  // DS2480B answered".
  std::string adapterFound;
};

class DeviceSearchRunner : public QObject {
  Q_OBJECT

 public:
  // Called on the worker: builds the exchange the search talks through.
  using ExchangeFactory = std::function<std::unique_ptr<ByteExchange>(TComPort&)>;

  explicit DeviceSearchRunner(QObject* parent = nullptr);
  ~DeviceSearchRunner() override;  // stops and joins a running search

  // Starts a search of `scope` on `port`, and with `readThermometers` a read after it;
  // does nothing while one runs. With the `knownBus` of a watch's last search of the
  // whole bus, the search verifies those devices (KnownBusSearch); the first search of
  // the whole bus on a port verifies those last seen on it (LastSeenBus).
  void start(TComPort& port, bool readThermometers = false, SearchScope scope = {},
             std::vector<RomCode> knownBus = {});
  // Runs `work` with a bus master on `port` instead of a search; what it returns
  // comes back in finished() as workDone. Does nothing while one runs.
  using BusWork = std::function<std::function<void()>(WorkerBus& bus)>;
  void startWork(TComPort& port, BusWork work);
  bool running() const { return worker_.joinable(); }
  // Asked between round trips: the search ends soon with the outcome Stopped.
  void requestStop() { stopRequested_ = true; }
  // Stops a running search and waits for its thread; its finished() never comes.
  void stopAndJoin();

  // Tests put an exchange of their own here; the default talks to the port. It serves
  // the passive adapter.
  void setExchangeFactory(ExchangeFactory factory) { exchangeFactory_ = std::move(factory); }
  // The adapter the next runs use; the worker reads it, so a run going on keeps the one
  // it has. A DS2480B is set up at the first run and kept for the next ones, as long as
  // the port stays open and nobody else uses it (see forgetAdapter).
  void setAdapter(const AdapterSettings& settings);
  // Someone else had the port since the last run: the chip's state is not known.
  void forgetAdapter();

 signals:
  void finished(const DeviceSearchRun& run);
  // Devices a search of a bus it knew found on branches it did not expect, before it ends.
  void newDevices(const std::vector<FoundDevice>& found);

 private:
  // `body` fills the run as it goes, so that a failure keeps what came before it; it gets
  // the run's generation.
  void startThread(bool work, std::function<void(DeviceSearchRun&, unsigned)> body);
  // What one run's bus master stands on: the passive adapter afresh, or the kept one.
  struct RunAdapter {
    std::unique_ptr<ByteExchange> exchange;
    std::unique_ptr<PassiveAdapter> passive;
  };
  // The chosen adapter as set up on an opening of the port, kept between runs.
  struct KeptAdapter {
    std::unique_ptr<PortAdapter> adapter;
    const TComPort* port = nullptr;
    unsigned long opening = 0;
  };
  BusMaster& openMaster(TComPort& port, RunAdapter& adapter);
  PortAdapter& keptAdapter(TComPort& port);
  void search(DeviceSearchRun& run, unsigned generation, BusMaster& master, const std::string& portName,
              bool readThermometers, SearchScope scope, const std::vector<RomCode>& knownBus);
  void deliver(const DeviceSearchRun& run, unsigned generation);

  ExchangeFactory exchangeFactory_;
  AdapterSettings adapter_;
  KeptAdapter kept_;  // used on the worker, or while none runs
  std::string adapterFound_;  // for the next search's run
  LastSeenBus lastSeen_ = LastSeenBus::inUserCache();  // used on the worker only
  std::thread worker_;
  std::atomic<bool> stopRequested_ = false;
  unsigned generation_ = 0;  // a run joined by stopAndJoin delivers nothing
};

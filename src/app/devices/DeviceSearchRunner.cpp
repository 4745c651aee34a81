#include "DeviceSearchRunner.h"

#include "BusMaster.h"
#include "PassiveAdapter.h"
#include "BusSearch.h"
#include "ComPortExchange.h"
#include "EComPort.h"
#include "KnownBusSearch.h"
#include "PortAdapter.h"
#include "StoppableSleep.h"
#include "TComPort.h"

#include <utility>

DeviceSearchRunner::DeviceSearchRunner(QObject* parent)
    : QObject(parent), exchangeFactory_([](TComPort& port) -> std::unique_ptr<ByteExchange> {
        return std::make_unique<ComPortExchange>(port);
      }) {
  qRegisterMetaType<DeviceSearchRun>();
}

DeviceSearchRunner::~DeviceSearchRunner() { stopAndJoin(); }

void DeviceSearchRunner::start(TComPort& port, bool readThermometers, SearchScope scope,
                               std::vector<RomCode> knownBus) {
  if (running()) return;
  startThread(false, [this, &port, portName = port.Port(), readThermometers, scope,
                      knownBus = std::move(knownBus)](DeviceSearchRun& run, unsigned generation) {
    RunAdapter adapter;
    search(run, generation, openMaster(port, adapter), portName, readThermometers, scope, knownBus);
    run.adapterFound = std::exchange(adapterFound_, {});
  });
}

// The exchange goes before the result is handed back: it puts the port's rate back.
void DeviceSearchRunner::startWork(TComPort& port, BusWork work) {
  if (running()) return;
  startThread(true, [this, &port, work = std::move(work)](DeviceSearchRun& run, unsigned) {
    RunAdapter adapter;
    BusMaster& master = openMaster(port, adapter);
    const auto stop = [this] { return stopRequested_.load(); };
    WorkerBus bus{master, [stop](std::chrono::microseconds time) { return SleepUnlessStopped(time, stop); },
                  stop};
    run.workDone = work(bus);
  });
}

void DeviceSearchRunner::startThread(bool work, std::function<void(DeviceSearchRun&, unsigned)> body) {
  stopRequested_ = false;
  const unsigned generation = ++generation_;
  worker_ = std::thread([this, generation, work, body = std::move(body)] {
    DeviceSearchRun run;
    try {
      body(run, generation);
    } catch (const EComPort& error) {
      run.portError = error.ErrorCode();
      run.errorText = error.what();
    } catch (const std::exception& error) {
      run.errorText = error.what();
    }
    // After a failure the chip's state is not known; else the port is the user's again.
    if (!run.errorText.empty()) kept_ = {};
    if (kept_.adapter) kept_.adapter->endRun();
    run.work = work;
    // The object outlives the call: stopAndJoin waits for this thread before it goes.
    QMetaObject::invokeMethod(
        this, [this, run, generation] { deliver(run, generation); }, Qt::QueuedConnection);
  });
}

// Fills `run` as it goes, so that a port failing during the read keeps the search's
// result. The exchange goes before the result is handed back: it puts the port's rate back.
// On the worker. A chosen DS2480B that does not answer ends the run with the words for it.
BusMaster& DeviceSearchRunner::openMaster(TComPort& port, RunAdapter& adapter) {
  if (adapter_.choice == AdapterChoice::Passive) {
    adapter.exchange = exchangeFactory_(port);
    adapter.passive = std::make_unique<PassiveAdapter>(*adapter.exchange);
    return *adapter.passive;
  }
  return keptAdapter(port).master();
}

// A port opened again may have powered the chip down and up: it is set up afresh.
PortAdapter& DeviceSearchRunner::keptAdapter(TComPort& port) {
  if (kept_.adapter && kept_.port == &port && kept_.opening == port.Openings()) return *kept_.adapter;
  kept_ = {};
  auto adapter = std::make_unique<PortAdapter>(port, adapter_.choice, adapter_.line);
  if (!adapter->open()) throw std::runtime_error(NoDs2480bText(port.Port()));
  if (adapter_.choice == AdapterChoice::Auto)
    adapterFound_ = adapter->ds2480b() ? "a DS2480B answered" : "no DS2480B answered: the passive adapter";
  kept_ = {std::move(adapter), &port, port.Openings()};
  return *kept_.adapter;
}

void DeviceSearchRunner::forgetAdapter() {
  if (!running()) kept_ = {};
}

void DeviceSearchRunner::setAdapter(const AdapterSettings& settings) {
  if (running()) return;
  if (settings.choice != adapter_.choice || !(settings.line == adapter_.line)) kept_ = {};
  adapter_ = settings;
}

void DeviceSearchRunner::search(DeviceSearchRun& run, unsigned generation, BusMaster& master,
                                const std::string& portName, bool readThermometers, SearchScope scope,
                                const std::vector<RomCode>& knownBus) {
  const auto stop = [this] { return stopRequested_.load(); };
  const auto idle = [&](std::chrono::microseconds time) { return SleepUnlessStopped(time, stop); };
  const bool wholeBus = scope.kind == SearchScope::Kind::All;
  const std::vector<RomCode> expected =
      wholeBus && knownBus.empty() ? lastSeen_.firstSearchList(portName) : knownBus;
  // Handed over at once: a device touched to the reader is told before the search ends.
  const auto handOver = [this, generation](const std::vector<FoundDevice>& found) {
    QMetaObject::invokeMethod(
        this, [this, found, generation] {
          if (generation == generation_ && running()) emit newDevices(found);
        },
        Qt::QueuedConnection);
  };
  run.result = expected.empty() ? BusSearch(master, idle, stop).run(scope)
                                : KnownBusSearch(master, stop, handOver).run(expected);
  if (wholeBus) lastSeen_.searched(portName, *run.result);
  if (!readThermometers || run.result->outcome != SearchOutcome::Devices) return;
  run.reading = ThermometerReader(master, idle, stop).readAll(FoundCodes(*run.result));
}

void DeviceSearchRunner::stopAndJoin() {
  if (!running()) return;
  requestStop();
  worker_.join();
  ++generation_;
}

void DeviceSearchRunner::deliver(const DeviceSearchRun& run, unsigned generation) {
  if (generation != generation_ || !running()) return;
  worker_.join();  // it has handed over its result and is ending
  emit finished(run);
}

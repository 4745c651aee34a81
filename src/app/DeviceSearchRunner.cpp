#include "DeviceSearchRunner.h"

#include "BusMaster.h"
#include "ComPortExchange.h"
#include "EComPort.h"

DeviceSearchRunner::DeviceSearchRunner(QObject* parent)
    : QObject(parent), exchangeFactory_([](TComPort& port) -> std::unique_ptr<ByteExchange> {
        return std::make_unique<ComPortExchange>(port);
      }) {
  qRegisterMetaType<DeviceSearchRun>();
}

DeviceSearchRunner::~DeviceSearchRunner() { stopAndJoin(); }

void DeviceSearchRunner::start(TComPort& port) {
  if (running()) return;
  stopRequested_ = false;
  const unsigned generation = ++generation_;
  worker_ = std::thread([this, &port, generation] {
    DeviceSearchRun run;
    try {
      run = search(exchangeFactory_(port), stopRequested_);
    } catch (const EComPort& error) {
      run.portError = error.ErrorCode();
      run.errorText = error.what();
    } catch (const std::exception& error) {
      run.errorText = error.what();
    }
    // The object outlives the call: stopAndJoin waits for this thread before it goes.
    QMetaObject::invokeMethod(
        this, [this, run, generation] { deliver(run, generation); }, Qt::QueuedConnection);
  });
}

// The exchange goes before the result is handed back: it puts the port's rate back.
DeviceSearchRun DeviceSearchRunner::search(std::unique_ptr<ByteExchange> exchange,
                                           const std::atomic<bool>& stopRequested) {
  BusMaster master(*exchange);
  RomSearch search(master, [&stopRequested] { return stopRequested.load(); });
  DeviceSearchRun run;
  run.result = search.run();
  return run;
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

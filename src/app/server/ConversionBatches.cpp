/*
 * Gathers thermometer reads so that one bus conversion answers many of them. `read` hangs its
 * callback on a batch already on its way, joins the open batch while the worker has not started
 * it, or opens and submits a new batch. `submit` gives the queue work that marks the batch started
 * under its mutex, copies its codes and converts them on the worker, then hands back a closure
 * that calls `finished`. `finished` drops the batch from both lists, passes on any search, and
 * calls every waiter with its device's result.
 */
#include "ConversionBatches.h"

#include <QPointer>
#include <algorithm>

#include "BusWorkQueue.h"
#include "FreshTemperatures.h"

ConversionBatches::ConversionBatches(BusWorkQueue& queue, Bus bus, Searched searched, QObject* parent)
    : QObject(parent), queue_(queue), bus_(std::move(bus)), searched_(std::move(searched)) {}

void ConversionBatches::read(const RomCode& code, bool fresh, Done done) {
  // A read that need not be fresh takes the first batch on its way that holds its code, whether
  // started or not.
  if (!fresh)
    for (const auto& batch : onTheWay_)
      if (batch->waiting.count(code)) return batch->waiting[code].push_back(std::move(done));
  if (open_ && joined(open_, code, done)) return;
  open_ = std::make_shared<Batch>();
  open_->codes.push_back(code);
  open_->waiting[code].push_back(std::move(done));
  // The batch that was open before stays in `onTheWay_` until it finishes.
  onTheWay_.push_back(open_);
  submit(open_);
}

// False when the worker has started the batch already.
bool ConversionBatches::joined(const std::shared_ptr<Batch>& batch, const RomCode& code, const Done& done) {
  {
    const std::lock_guard lock(batch->mutex);
    if (batch->started) return false;
    if (std::find(batch->codes.begin(), batch->codes.end(), code) == batch->codes.end()) batch->codes.push_back(code);
  }
  batch->waiting[code].push_back(done);
  return true;
}

void ConversionBatches::submit(const std::shared_ptr<Batch>& batch) {
  // `bus_()` is called here, on the queue's thread, so the worker gets the device list as it stood
  // at submission.
  const auto work = [batch, self = QPointer<ConversionBatches>(this), bus = bus_()](WorkerBus& wire)
      -> std::function<void()> {
    std::vector<RomCode> codes;
    {
      const std::lock_guard lock(batch->mutex);
      // Once `started` is set under the lock, `joined` adds no more codes, so the copy taken here
      // is everything this batch converts.
      batch->started = true;
      codes = batch->codes;
    }
    const FreshTemperatureReads reads = ReadFreshTemperatures(wire.master, wire.idle, wire.stopRequested, codes, bus);
    return [self, batch, reads] {
      if (self) self->finished(batch, reads);
    };
  };
  // The error text is ignored: empty reads make every waiter get NoEcho.
  queue_.submit(work, [self = QPointer<ConversionBatches>(this), batch](const QString&) {
    if (self) self->finished(batch, {});
  });
}

// A code without a result (the port failed under the batch) is the wire's fault.
void ConversionBatches::finished(const std::shared_ptr<Batch>& batch, const FreshTemperatureReads& reads) {
  std::erase(onTheWay_, batch);
  // `open_` is cleared only if it is still this batch, so a newer open batch is kept.
  if (open_ == batch) open_.reset();
  if (reads.search) searched_(*reads.search);
  for (const auto& [code, waiters] : batch->waiting) {
    const auto result = reads.results.find(code);
    const PropertiesResult value = result == reads.results.end() ? PropertiesResult{DeviceOutcome::NoEcho} : result->second;
    for (const Done& done : waiters) done(value);
  }
}

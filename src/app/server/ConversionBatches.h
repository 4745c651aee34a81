#pragma once
// The fresh temperature reads waiting for the bus, gathered into batches so that one
// conversion serves them all (ReadFreshTemperatures). A batch takes reads until the queue
// starts it; a read that must be fresh joins only a batch not started yet, since a
// conversion that began before the read was asked for is not fresh. A read that may be a
// little older also waits for a batch on its way with its device in it.
// Used on the queue's thread; the results come back there.

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "FreshTemperatures.h"

class BusWorkQueue;

class ConversionBatches : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(const PropertiesResult&)>;
  using Bus = std::function<std::optional<std::vector<RomCode>>()>;
  using Searched = std::function<void(const SearchResult&)>;

  // `bus` gives the bus's devices as last found, when known; `searched` gets a search a
  // batch made because they were not.
  ConversionBatches(BusWorkQueue& queue, Bus bus, Searched searched, QObject* parent = nullptr);

  // `code` is a thermometer's.
  void read(const RomCode& code, bool fresh, Done done);

 private:
  struct Batch {
    std::mutex mutex;  // the worker takes the codes when it starts
    bool started = false;
    std::vector<RomCode> codes;
    std::map<RomCode, std::vector<Done>> waiting;  // the queue's thread only
  };

  bool joined(const std::shared_ptr<Batch>& batch, const RomCode& code, const Done& done);
  void submit(const std::shared_ptr<Batch>& batch);
  void finished(const std::shared_ptr<Batch>& batch, const FreshTemperatureReads& reads);

  BusWorkQueue& queue_;
  Bus bus_;
  Searched searched_;
  std::shared_ptr<Batch> open_;                  // the last submitted, perhaps started by now
  std::vector<std::shared_ptr<Batch>> onTheWay_;  // submitted, not finished
};

#pragma once
// The owserver tree of the bus: answers one request with the reply's bytes, reading the
// bus through the bus-work queue in its turn. Listings and values may come from a cache
// of a few seconds (never under /uncached or with the uncached flag), and requests for
// the same listing or value while one is on its way wait for that one, so that many
// clients polling one sensor cost the bus one read.
// Used on the queue's thread; a reply may come at once or later.

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConversionBatches.h"
#include "LastSeenBus.h"
#include "OwMessage.h"
#include "OwPath.h"
#include "PropertyValue.h"
#include "RomSearch.h"

class BusWorkQueue;

class OwTree : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kCacheTime{3};

  using Names = std::function<std::map<RomCode, std::string>()>;
  using Reply = std::function<void(std::string bytes)>;

  OwTree(BusWorkQueue& queue, Names names, bool readOnly, QObject* parent = nullptr);

  void answer(const ow::Request& request, Reply reply);

 private:
  using Clock = std::chrono::steady_clock;
  // A value read, or the error's return code.
  struct Value {
    int32_t ret = 0;
    std::string text;
  };
  using ValueDone = std::function<void(Value)>;
  using DevicesDone = std::function<void(int32_t ret, const std::vector<RomCode>& devices)>;

  void read(const OwPath& path, const ow::Request& request, bool uncached, ValueDone done);
  void readProperty(const RomCode& code, const std::string& name, bool uncached, uint32_t flags, ValueDone done);
  void write(const OwPath& path, const ow::Request& request, Reply reply);
  void writeProperty(const RomCode& code, const std::string& name, const std::string& value, Reply reply,
                     uint32_t flags);
  void convertAll(const std::string& data, Reply reply, uint32_t flags);
  void list(const OwPath& path, const ow::Request& request, bool uncached, Reply reply);
  void present(const OwPath& path, bool uncached, Reply reply, uint32_t flags);
  // The devices of the last search, or of one made now.
  void devices(bool uncached, DevicesDone done);
  void alarmDevices(DevicesDone done);
  void searchFinished(const std::optional<SearchResult>& result);
  void busFound(const SearchResult& result);
  void onDevice(const RomCode& code, bool uncached, std::function<void(int32_t ret)> done);
  std::string deviceEntry(const RomCode& code, uint32_t flags) const;
  std::vector<std::string> deviceProperties(const RomCode& code) const;
  bool hasProperty(const RomCode& code, const std::string& name) const;
  std::optional<std::string> staticValue(const RomCode& code, const std::string& name) const;

  BusWorkQueue& queue_;
  Names names_;
  std::map<RomCode, std::string> nameList_;  // as read for the request that runs
  bool readOnly_;
  std::optional<std::vector<RomCode>> bus_;  // the last search's devices
  // The devices last found on the port in an earlier run; used on the worker only.
  std::shared_ptr<LastSeenBus> lastSeen_ = std::make_shared<LastSeenBus>(LastSeenBus::inUserCache());
  Clock::time_point busTime_{};
  std::vector<DevicesDone> busWaiting_;  // for the search on its way
  struct CachedValue {
    Value value;
    Clock::time_point time;
  };
  std::map<std::string, CachedValue> values_;
  std::map<std::string, std::vector<ValueDone>> valuesWaiting_;
  ConversionBatches temperatures_;  // the thermometers' `temperature`: conversions shared
};

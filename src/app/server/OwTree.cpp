/*
 * Answers each owserver request by parsing its path and dispatching on the message type to
 * reading, writing, presence or listing, each replying through a callback that may run at once or
 * after bus work. Bus work is wrapped by onBus, which runs a body on the queue's worker and
 * delivers its result only while the tree still exists. Presence comes from devices(), which keeps
 * the last search's codes for kCacheTime and lets concurrent callers share one search; property
 * values are cached and shared per "code/name" key the same way, thermometer temperatures go
 * through the conversion batches, and writes clear the device's cached values.
 */
#include "OwTree.h"

#include <QPointer>
#include <algorithm>
#include <cstring>

#include "BusSearch.h"
#include "BusSteps.h"
#include "BusWorkQueue.h"
#include "DeviceProperties.h"
#include "FamilyProperties.h"
#include "FamilyTable.h"
#include "HexText.h"
#include "KnownBusSearch.h"
#include "OneWireCodec.h"
#include "OwValueText.h"
#include "Thermometers.h"

namespace {

using namespace ow;

// What every device has beside its family's properties, read from its code alone.
constexpr const char* kStaticNames[] = {"address", "alias", "crc8", "family", "id", "locator",
                                        "present", "r_address", "r_id", "r_locator", "type"};

// Static names skip the fresh bus read, are never writable and count as properties of every
// device.
bool isStatic(const std::string& name) {
  return std::any_of(std::begin(kStaticNames), std::end(kStaticNames), [&](const char* s) { return name == s; });
}

// Hex of count bytes starting at from, taken backwards when reversed: from 1 with count 6 gives
// the six serial bytes, first to last or last to first.
std::string hexOf(const RomCode& code, size_t from, size_t count, bool reversed) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += HexText(code[reversed ? from + count - 1 - i : from + i]);
  return text;
}

// The family table's parts up to the first ", ", or all of it when there is none; "unknown" for a
// family the table lacks.
std::string partOf(uint8_t family) {
  const FamilyEntry* entry = FindFamily(family);
  if (!entry) return "unknown";
  const std::string parts = entry->parts;
  return parts.substr(0, parts.find(", "));
}

// A text a return code: 0 a good result, the others the system's words for the errno.
std::string returnCodeTexts() {
  // Entry n of the comma-joined list is the text for return code n, for n from 1 to 125.
  std::string texts = "Good result";
  for (int code = 1; code <= 125; ++code) texts += std::string(",") + std::strerror(code);
  return texts;
}

// The base of a listing's entries: the path as asked, without the slash that ends it.
std::string baseOf(const std::string& path) {
  // Every trailing slash goes: "/" gives "", so root entries read "/28.EE94F7271601", and
  // "/uncached/" gives "/uncached".
  std::string base = path;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string readReply(const std::string& text, const Request& request) {
  // The offset is clamped to the text, negative meaning 0, and a size of 0 or less means the rest:
  // for "23.5" with offset 2 and size 0 the data is ".5" and the reply's return value is its
  // length, 2.
  const size_t offset = std::min(text.size(), static_cast<size_t>(std::max(request.header.offset, 0)));
  const size_t size = request.header.size > 0 ? static_cast<size_t>(request.header.size) : text.size();
  const std::string data = text.substr(offset, size);
  return ReplyBytes(static_cast<int32_t>(data.size()), request.flags(), data);
}

// Any other outcome becomes an I/O error.
int32_t outcomeRet(DeviceOutcome outcome) {
  switch (outcome) {
    case DeviceOutcome::Done: return 0;
    case DeviceOutcome::NotOnBus: return kNoSuchPath;
    case DeviceOutcome::Refused: return kBadValue;
    default: return kIoError;
  }
}

template <typename Result, typename Body, typename Delivered>
BusWorkQueue::BusWork onBus(QPointer<OwTree> tree, Body body, Delivered delivered) {
  // The body runs with the worker's bus and its result is copied into the closure handed back;
  // delivered is called only if the QPointer still points to a live tree.
  return [tree, body, delivered](WorkerBus& bus) -> std::function<void()> {
    Result result = body(bus);
    return [tree, delivered, result] {
      if (tree) delivered(result);
    };
  };
}

}  // namespace

// The conversion batches read the device list through bus_ and report their own searches to
// busFound, so their findings refresh the same cache.
OwTree::OwTree(BusWorkQueue& queue, Names names, bool readOnly, QObject* parent)
    : QObject(parent),
      queue_(queue),
      names_(std::move(names)),
      readOnly_(readOnly),
      temperatures_(
          queue, [this] { return bus_; }, [this](const SearchResult& result) { busFound(result); }) {}

void OwTree::answer(const Request& request, Reply reply) {
  const uint32_t flags = request.flags();
  const auto fail = [&](int32_t ret) { reply(ReplyBytes(ret, flags)); };
  int32_t type = request.type();
  // A no-op is answered at once, before the path is looked at.
  if (type == kNop) return reply(ReplyBytes(0, flags));
  if (type < kRead || type > kGetSlash) return fail(kUnknownType);
  if (!request.pathWellFormed) return fail(kNoSuchPath);
  // The name list is fetched afresh for each request; parsing, aliases in listings and the alias
  // value all use this copy.
  nameList_ = names_();
  const std::optional<OwPath> path = ParseOwPath(request.path, nameList_);
  if (!path) return fail(request.path.size() > kLongestPath ? kPathTooLong : kNoSuchPath);
  if (path->kind == OwPath::Kind::Unknown) return fail(kNoSuchPath);
  // A fresh read is asked for either by the /uncached folder or by the request's flag.
  const bool uncached = path->uncached || (flags & kUncachedFlag);
  if (type == kGet || type == kGetSlash)
    type = !path->isDirectory() ? kRead : type == kGet ? kDirAll : kDirAllSlash;
  switch (type) {
    case kRead:
    case kSize:
      if (path->isDirectory()) return fail(kIsADirectory);
      return read(*path, request, uncached, [reply, request, type](Value value) {
        if (value.ret < 0) return reply(ReplyBytes(value.ret, request.flags()));
        // A size request answers with the length of the whole value as its return code and no
        // data, whatever its offset.
        if (type == kSize) return reply(ReplyBytes(static_cast<int32_t>(value.text.size()), request.flags()));
        reply(readReply(value.text, request));
      });
    case kWrite: return write(*path, request, std::move(reply));
    case kPresence: return present(*path, uncached, std::move(reply), flags);
    default: {
      // The copy carries the rewritten type so list() replies in the listing kind chosen above.
      ow::Request listing = request;
      listing.header.typeOrRet = type;
      return list(*path, listing, uncached, std::move(reply));
    }
  }
}

void OwTree::read(const OwPath& path, const Request& request, bool uncached, ValueDone done) {
  const uint32_t flags = request.flags();
  switch (path.kind) {
    case OwPath::Kind::Setting:
      if (path.property == "units/temperature_scale") return done({0, std::string(1, ScaleLetter(ScaleOf(flags)))});
      if (path.property == "return_codes/text.ALL") return done({0, returnCodeTexts()});
      return done({kNoSuchPath, {}});
    case OwPath::Kind::StructureEntry: {
      // Only a two-character folder is taken as a family, read as hex: "/structure/28/temperature"
      // gives 0x28.
      const std::optional<int> family = path.folder.size() == 2 ? std::optional<int>(std::stoi(path.folder, nullptr, 16)) : std::nullopt;
      const FamilyProperty* property = family ? FindFamilyProperty(static_cast<uint8_t>(*family), path.property) : nullptr;
      if (!property) return done({kNoSuchPath, {}});
      return done({0, OwStructureText(static_cast<uint8_t>(*family), *property)});
    }
    case OwPath::Kind::SimultaneousTemperature: return done({0, "0"});
    case OwPath::Kind::Property: break;
    default: return done({kNoSuchPath, {}});
  }
  const RomCode code = *path.device;
  const std::string name = path.property;
  // An unknown or unreadable property is refused before any bus work.
  if (!hasProperty(code, name)) return done({kNoSuchPath, {}});
  // A fresh read addresses the device and hears whether it is there: no search first.
  if (uncached && !isStatic(name)) return readProperty(code, name, true, flags, done);
  // Otherwise presence is checked against the device list; a static value needs nothing more, and
  // other properties go to readProperty, which may still answer from its cache.
  onDevice(code, false, [this, code, name, uncached, flags, done](int32_t ret) {
    if (ret < 0) return done({ret, {}});
    if (const auto value = staticValue(code, name)) return done({0, *value});
    readProperty(code, name, uncached, flags, done);
  });
}

// The value is cached as --get gives it; each request formats it in its own flags.
void OwTree::readProperty(const RomCode& code, const std::string& name, bool uncached, uint32_t flags,
                          ValueDone done) {
  // Only needed for formatting; read() has already made sure a readable property exists by this
  // name.
  const FamilyProperty* property = FindFamilyProperty(code[0], name);
  // The stored text is put in the request's format only on success; an error passes through with
  // its return code.
  const auto formatted = [property, flags, done](Value value) {
    if (value.ret >= 0) value.text = OwValueText(value.text, OwTypeOf(*property), flags);
    done(value);
  };
  // The key starts with the code's text so writeProperty can clear one device's entries by prefix.
  const std::string key = RomCodeText(code) + '/' + name;
  const auto cached = values_.find(key);
  if (!uncached && cached != values_.end() && Clock::now() - cached->second.time < kCacheTime)
    return formatted(cached->second.value);
  // Thermometer temperatures go to the shared conversion batches instead of the waiting list
  // below.
  if (IsThermometerFamily(code[0]) && name == "temperature")
    return temperatures_.read(code, uncached, [this, key, formatted](const PropertiesResult& result) {
      Value value{outcomeRet(result.outcome), {}};
      // A Done outcome without a usable first value still counts as an I/O error; only successes
      // are cached.
      if (value.ret == 0 && (result.values.empty() || !result.values[0].ok())) value.ret = kIoError;
      if (value.ret == 0) value.text = result.values[0].text;
      if (value.ret >= 0) values_[key] = {value, Clock::now()};
      formatted(value);
    });
  // The first caller for a key submits the read; later ones only join its list and get the same
  // value.
  auto& waiting = valuesWaiting_[key];
  waiting.push_back(formatted);
  if (waiting.size() > 1) return;
  const auto deliver = [this, key](const Value& value) {
    if (value.ret >= 0) values_[key] = {value, Clock::now()};
    // Waiters are moved out and the entry erased before any is called, so a waiter that reads the
    // same key again starts a new read instead of joining the finished one.
    const auto waiters = std::move(valuesWaiting_[key]);
    valuesWaiting_.erase(key);
    for (const ValueDone& waiter : waiters) waiter(value);
  };
  queue_.submit(onBus<Value>(
                    this,
                    [code, name](WorkerBus& bus) {
                      PropertiesResult result = DeviceProperties(bus.master, bus.idle, bus.stopRequested).get(code, {name});
                      if (result.outcome != DeviceOutcome::Done) return Value{outcomeRet(result.outcome), {}};
                      if (result.values.empty() || !result.values[0].ok()) return Value{kIoError, {}};
                      return Value{0, result.values[0].text};
                    },
                    deliver),
                [tree = QPointer<OwTree>(this), deliver](const QString&) {
                  if (tree) deliver({kIoError, {}});
                });
}

void OwTree::write(const OwPath& path, const Request& request, Reply reply) {
  const uint32_t flags = request.flags();
  // A read-only server refuses every write before looking at the path.
  if (readOnly_) return reply(ReplyBytes(kAccessDenied, flags));
  if (path.kind == OwPath::Kind::SimultaneousTemperature) return convertAll(request.data, std::move(reply), flags);
  if (path.isDirectory()) return reply(ReplyBytes(kIsADirectory, flags));
  // Settings and structure entries exist but are not writable; any other kind is not found.
  if (path.kind != OwPath::Kind::Property) return reply(ReplyBytes(path.kind == OwPath::Kind::Setting || path.kind == OwPath::Kind::StructureEntry ? kNotWritable : kNoSuchPath, flags));
  const RomCode code = *path.device;
  if (isStatic(path.property)) return reply(ReplyBytes(kNotWritable, flags));
  const FamilyProperty* property = FindFamilyProperty(code[0], path.property);
  if (!property) return reply(ReplyBytes(kNoSuchPath, flags));
  if (!property->writable) return reply(ReplyBytes(kNotWritable, flags));
  // The data is trimmed and, for a temperature, turned into whole Celsius; a value that fails to
  // convert or that DeviceProperties finds a problem with is a bad value.
  const auto value = OwWrittenValue(request.data, OwTypeOf(*property), flags);
  if (!value || !DeviceProperties::problemWriting(code[0], {{path.property, *value}}).empty())
    return reply(ReplyBytes(kBadValue, flags));
  const std::string name = path.property;
  // Presence is checked before writing; only an /uncached path forces a new search here, the
  // uncached flag does not.
  onDevice(code, path.uncached, [this, code, name, value = *value, reply, flags](int32_t ret) {
    if (ret < 0) return reply(ReplyBytes(ret, flags));
    writeProperty(code, name, value, reply, flags);
  });
}

// What the device holds now is read again after it: the cached values go.
void OwTree::writeProperty(const RomCode& code, const std::string& name, const std::string& value, Reply reply,
                           uint32_t flags) {
  const std::string prefix = RomCodeText(code) + '/';
  const auto deliver = [this, prefix, reply, flags](int32_t ret) {
    // Every cached value of the device goes, not only the written one, and this happens too when
    // the write fails or the queue reports an error.
    std::erase_if(values_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    reply(ReplyBytes(ret, flags));
  };
  queue_.submit(onBus<int32_t>(
                    this,
                    [code, name, value](WorkerBus& bus) {
                      return outcomeRet(DeviceProperties(bus.master, bus.idle, bus.stopRequested)
                                            .set(code, {{name, value}})
                                            .outcome);
                    },
                    deliver),
                [tree = QPointer<OwTree>(this), deliver](const QString&) {
                  if (tree) deliver(kIoError);
                });
}

// One Skip ROM and Convert T for the whole bus.
void OwTree::convertAll(const std::string& data, Reply reply, uint32_t flags) {
  // Only a trimmed "1" starts the conversion, so " 1\n" passes and "0" is a bad value.
  if (OwWrittenValue(data, OwValueType::YesNo, flags) != "1") return reply(ReplyBytes(kBadValue, flags));
  const auto deliver = [reply, flags](int32_t ret) { reply(ReplyBytes(ret, flags)); };
  queue_.submit(onBus<int32_t>(
                    this,
                    [](WorkerBus& bus) {
                      BusSteps steps(bus.master, bus.idle, bus.stopRequested);
                      try {
                        // A reset comes first; a failed step's outcome becomes the reply code, and
                        // success replies 0 once the command is sent, with no wait for the
                        // conversion.
                        steps.reset();
                        steps.exchange(SlotBytes(0xCC) + SlotBytes(0x44));
                      } catch (const DeviceStepFailed& failed) {
                        return outcomeRet(failed.outcome);
                      }
                      return 0;
                    },
                    deliver),
                [tree = QPointer<OwTree>(this), deliver](const QString&) {
                  if (tree) deliver(kIoError);
                });
}

void OwTree::list(const OwPath& path, const Request& request, bool uncached, Reply reply) {
  const int32_t type = request.type();
  const uint32_t flags = request.flags();
  // Entries are named under the path as the client wrote it, so a name or code form used there is
  // kept.
  const std::string base = baseOf(request.path);
  const auto send = [reply, type, flags](int32_t ret, const std::vector<ListingEntry>& entries) {
    reply(ListingReplyBytes(type, ret, flags, entries));
  };
  const auto devicesListed = [this, base, flags, send](int32_t ret, const std::vector<RomCode>& codes) {
    std::vector<ListingEntry> entries;
    for (const RomCode& code : codes) entries.push_back({base + '/' + deviceEntry(code, flags), true});
    send(ret, entries);
  };
  if (!path.isDirectory()) return send(kNotADirectory, {});
  switch (path.kind) {
    case OwPath::Kind::Root:
      return devices(uncached, [this, base, flags, send, under = path.uncached](int32_t ret,
                                                                                const std::vector<RomCode>& codes) {
        std::vector<ListingEntry> entries;
        for (const RomCode& code : codes) entries.push_back({base + '/' + deviceEntry(code, flags), true});
        // With the bus-list flag the folders follow the devices; under /uncached the uncached
        // folder is left out, so "/uncached" lists "/uncached/bus.0", "/uncached/settings" and so
        // on.
        if (flags & kBusListFlag)
          for (const std::string folder : {"bus.0", "uncached", "settings", "structure", "simultaneous", "alarm"})
            if (!(under && folder == "uncached")) entries.push_back({base + '/' + folder, true});
        send(ret, entries);
      });
    case OwPath::Kind::Alarm: return alarmDevices(devicesListed);
    case OwPath::Kind::Device: {
      const RomCode code = *path.device;
      // A device is listed only once found on the bus; its static and readable family properties
      // are its files.
      return onDevice(code, uncached, [this, code, base, send](int32_t ret) {
        std::vector<ListingEntry> entries;
        for (const std::string& name : deviceProperties(code)) entries.push_back({base + '/' + name, false});
        send(ret, entries);
      });
    }
    case OwPath::Kind::Settings:
      if (path.folder.empty()) return send(0, {{base + "/return_codes", true}, {base + "/units", true}});
      if (path.folder == "units") return send(0, {{base + "/temperature_scale", false}});
      if (path.folder == "return_codes") return send(0, {{base + "/text.ALL", false}});
      return send(kNoSuchPath, {});
    case OwPath::Kind::Structure: {
      std::vector<ListingEntry> entries;
      if (path.folder.empty()) {
        // The structure root lists each family that has properties, by its two-digit hex.
        for (int family = 0; family < 256; ++family)
          if (!FamilyPropertiesOf(static_cast<uint8_t>(family)).empty())
            entries.push_back({base + '/' + HexText(static_cast<uint8_t>(family)), true});
        return send(0, entries);
      }
      // A family folder is padded to a code's text and parsed so its first byte gives the family;
      // text that does not parse, or a family without properties, is not found.
      const auto code = path.folder.size() == 2 ? RomCodeFromText(path.folder + "000000000000") : std::nullopt;
      if (!code || FamilyPropertiesOf((*code)[0]).empty()) return send(kNoSuchPath, {});
      for (const FamilyProperty& property : FamilyPropertiesOf((*code)[0]))
        entries.push_back({base + '/' + property.name, false});
      return send(0, entries);
    }
    case OwPath::Kind::Simultaneous: return send(0, {{base + "/temperature", false}});
    default: return send(kNoSuchPath, {});
  }
}

// A client in front of the server (a chained owserver, owhttpd) learns the device's code
// from the reply: its eight bytes, bus order; zeros for a path that names no device.
void OwTree::present(const OwPath& path, bool uncached, Reply reply, uint32_t flags) {
  // A path without a device, such as the root or a setting, is answered at once with eight zero
  // bytes and no bus work.
  if (!path.device) return reply(EncodeHeader({0, 8, 0, flags, 0, 0}) + std::string(8, '\0'));
  if (path.kind == OwPath::Kind::Property && !hasProperty(*path.device, path.property))
    return reply(ReplyBytes(kNoSuchPath, flags));
  const RomCode code = *path.device;
  onDevice(code, uncached, [reply, flags, code](int32_t ret) {
    if (ret < 0) return reply(ReplyBytes(ret, flags));
    // owserver leaves the size at 0 here.
    reply(EncodeHeader({0, 8, 0, flags, 0, 0}) + std::string(code.begin(), code.end()));
  });
}

void OwTree::devices(bool uncached, DevicesDone done) {
  // Served from the last search while it is younger than kCacheTime and no fresh list was asked
  // for; bus_ is set only by a successful search.
  if (!uncached && bus_ && Clock::now() - busTime_ < kCacheTime) return done(0, *bus_);
  busWaiting_.push_back(std::move(done));
  if (busWaiting_.size() > 1) return;
  // The devices listed last (or, the first time, those last seen on the port) are
  // verified, two round trips a device, rather than the whole bus walked; a change is
  // found as a full search finds it.
  const std::vector<RomCode> known = bus_.value_or(std::vector<RomCode>{});
  // The body holds copies, the shared lastSeen_ and the port name among them, so it reads no tree
  // member on the worker.
  const auto search = [known, lastSeen = lastSeen_, port = queue_.portName()](WorkerBus& bus) {
    const std::vector<RomCode> expected = known.empty() ? lastSeen->firstSearchList(port) : known;
    // With nothing expected a full search runs; otherwise KnownBusSearch checks the expected
    // codes, and either result is recorded for the port.
    const SearchResult result = expected.empty() ? BusSearch(bus.master, bus.idle, bus.stopRequested).run({})
                                                 : KnownBusSearch(bus.master, bus.stopRequested).run(expected);
    lastSeen->searched(port, result);
    return result;
  };
  queue_.submit(onBus<SearchResult>(this, search, [this](const SearchResult& result) { searchFinished(result); }),
                [this, tree = QPointer<OwTree>(this)](const QString&) {
                  if (tree) searchFinished(std::nullopt);
                });
}

void OwTree::searchFinished(const std::optional<SearchResult>& result) {
  int32_t ret = kIoError;
  // Devices and NoPresence both count as a listing and refresh bus_; any other outcome, or none
  // when the queue failed the work, gives kIoError and an empty list while the old bus_ stays.
  if (result && (result->outcome == SearchOutcome::Devices || result->outcome == SearchOutcome::NoPresence)) {
    busFound(*result);
    ret = 0;
  }
  // Moved out and cleared before the calls, so a waiter that asks for devices again starts a new
  // search.
  const auto waiters = std::move(busWaiting_);
  busWaiting_.clear();
  for (const DevicesDone& waiter : waiters) waiter(ret, ret < 0 ? std::vector<RomCode>{} : *bus_);
}

void OwTree::busFound(const SearchResult& result) {
  // Failed searches, including those the conversion batches report, leave the last list and its
  // time untouched.
  if (result.outcome != SearchOutcome::Devices && result.outcome != SearchOutcome::NoPresence) return;
  bus_ = FoundCodes(result);
  busTime_ = Clock::now();
}

void OwTree::alarmDevices(DevicesDone done) {
  // An alarm listing runs its own alarm search each time: it is neither cached nor shared with
  // other callers.
  queue_.submit(onBus<SearchResult>(
                    this,
                    [](WorkerBus& bus) {
                      return BusSearch(bus.master, bus.idle, bus.stopRequested).run(SearchScope::alarm());
                    },
                    [done](const SearchResult& result) {
                      const bool listed = result.outcome == SearchOutcome::Devices || result.outcome == SearchOutcome::NoPresence;
                      done(listed ? 0 : kIoError, FoundCodes(result));
                    }),
                [tree = QPointer<OwTree>(this), done](const QString&) {
                  if (tree) done(kIoError, {});
                });
}

void OwTree::onDevice(const RomCode& code, bool uncached, std::function<void(int32_t ret)> done) {
  devices(uncached, [code, done](int32_t ret, const std::vector<RomCode>& codes) {
    if (ret < 0) return done(ret);
    // Presence means the code is in the list: absent gives kNoSuchPath, and a failed search passes
    // its own code on.
    done(std::find(codes.begin(), codes.end(), code) == codes.end() ? kNoSuchPath : 0);
  });
}

// A named device is listed by its name only when the client asks for aliases.
std::string OwTree::deviceEntry(const RomCode& code, uint32_t flags) const {
  if (flags & kAliasFlag)
    if (const auto named = nameList_.find(code); named != nameList_.end()) return named->second;
  // Without the flag or a name, the flags pick the code's text form, form 0 when they give none.
  const int format = DeviceFormatOf(flags).value_or(0);
  return RomCodeFormText(code, static_cast<RomCodeForm>(format));
}

std::vector<std::string> OwTree::deviceProperties(const RomCode& code) const {
  // The static names and the readable family properties, sorted together by name.
  std::vector<std::string> names(std::begin(kStaticNames), std::end(kStaticNames));
  for (const FamilyProperty& property : FamilyPropertiesOf(code[0]))
    if (property.readable) names.push_back(property.name);
  std::sort(names.begin(), names.end());
  return names;
}

bool OwTree::hasProperty(const RomCode& code, const std::string& name) const {
  const FamilyProperty* property = FindFamilyProperty(code[0], name);
  return isStatic(name) || (property && property->readable);
}

std::optional<std::string> OwTree::staticValue(const RomCode& code, const std::string& name) const {
  // Reached only after presence is confirmed, which is why present is "1"; address is all eight
  // bytes in code order and r_address the reverse, id the six middle bytes, family the first byte
  // and crc8 the last.
  if (name == "address") return hexOf(code, 0, 8, false);
  if (name == "r_address") return hexOf(code, 0, 8, true);
  if (name == "crc8") return HexText(code[7]);
  if (name == "family") return HexText(code[0]);
  if (name == "id") return hexOf(code, 1, 6, false);
  if (name == "r_id") return hexOf(code, 1, 6, true);
  if (name == "type") return partOf(code[0]);
  if (name == "present") return "1";
  if (name == "locator" || name == "r_locator") return "FFFFFFFFFFFFFFFF";  // no locator on this bus
  if (name == "alias") {
    const auto named = nameList_.find(code);
    // An unnamed device's alias is the empty string; nullopt below sends the name to the device
    // for reading.
    return named == nameList_.end() ? std::string() : named->second;
  }
  return std::nullopt;
}

// The program serving the bus to raw owserver clients: the requests Home Assistant's
// library makes, owserver's return codes, and clients that misbehave.

#include "ServedBus.h"

namespace served_bus {
namespace {

using namespace ow;

const RomCode kOldThermometer = code("10 B5 A1 E2 00 08 00");

std::string textOf(const OwReply& reply) { return reply.payload.substr(0, static_cast<size_t>(reply.header.size)); }

// The first listing verifies the devices a run before found on the port, and later ones
// those it listed last: a round trip or so a device instead of a walk of the bus. A
// device added since is listed all the same.
TEST_F(ServedBus, ListingsVerifyTheBusLastSeen) {
  std::vector<RomCode> devices;
  for (uint8_t i = 1; i <= 8; ++i) devices.push_back(code(("28 0" + std::to_string(i) + " 02 03 04 05 06").c_str()));
  startBus(devices);
  ASSERT_EQ(runToEnd({"--search", "--full"}).exitCode, 0);  // keeps the list
  ASSERT_TRUE(fs::exists(lastSeenFile()));
  const auto slotRoundTrips = [&] {
    const auto records = simulator_->records();
    return std::count_if(records.begin(), records.end(), [](const ExchangeRecord& r) { return r.rate == 115200; });
  };
  ASSERT_TRUE(serve()) << server_->err();
  const auto before = slotRoundTrips();
  const auto first = ask(kDirAllSlash, "/uncached/", 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::count(first->payload.begin(), first->payload.end(), ','), 7) << textOf(*first);
  EXPECT_LE(slotRoundTrips() - before, 2 * 8) << "the bus was walked";

  simulator_->setDevices([&] {
    auto more = devices;
    more.push_back(code("28 09 02 03 04 05 06"));
    return more;
  }());
  const auto second = ask(kDirAllSlash, "/uncached/", 0);
  ASSERT_TRUE(second);
  EXPECT_NE(textOf(*second).find("/28.09020304050"), std::string::npos) << textOf(*second);
  EXPECT_EQ(std::count(second->payload.begin(), second->payload.end(), ','), 8) << textOf(*second);
}

// pyownet's requests, as Home Assistant makes them on start-up and on each poll.
TEST_F(ServedBus, HomeAssistantsRequestsAreAnswered) {
  startBus({kThermometer, kSwitch}, {}, BusProfile{.celsius = {{kThermometer, 23.0625}}});
  names("28EE94F72716018D=Boiler flow\n");
  ASSERT_TRUE(serve()) << server_->err();

  OwClient persistent(port_);
  ASSERT_TRUE(persistent.request(kNop, "", kPersistenceFlag));
  auto nop = persistent.reply();
  ASSERT_TRUE(nop);
  EXPECT_EQ(nop->header.typeOrRet, 0);
  EXPECT_EQ(nop->header.flags & kPersistenceFlag, kPersistenceFlag);  // granted
  ASSERT_TRUE(persistent.request(kRead, "/settings/return_codes/text.ALL", kPersistenceFlag));
  auto texts = persistent.reply();
  ASSERT_TRUE(texts);
  EXPECT_GT(texts->header.typeOrRet, 0);
  EXPECT_TRUE(textOf(*texts).starts_with("Good result,")) << textOf(*texts);

  // Codes, not names: Home Assistant takes the listed path for the device's id.
  const auto listing = ask(kDirAllSlash, "/", 0);
  ASSERT_TRUE(listing);
  EXPECT_EQ(textOf(*listing), "/28.EE94F7271601/,/3A.517C21000000/");
  EXPECT_EQ(listing->payload.size(), static_cast<size_t>(listing->header.size) + 1);
  EXPECT_EQ(listing->payload.back(), '\0');

  EXPECT_EQ(read("/28.EE94F7271601/family"), "28");
  EXPECT_EQ(read("/28.EE94F7271601/type"), "DS18B20");
  EXPECT_EQ(read("/3A.517C21000000/type"), "DS2413");
  const std::string temperature = read("/28.EE94F7271601/temperature");
  EXPECT_EQ(temperature, "     23.0625");
  EXPECT_DOUBLE_EQ(std::stod(temperature.substr(temperature.find_first_not_of(' '))), 23.0625);
}

TEST_F(ServedBus, TheTreeAnswersAsOwserverDoes) {
  startBus({kThermometer, kSwitch}, {}, BusProfile{.celsius = {{kThermometer, 23.0625}}});
  names("28EE94F72716018D=Boiler flow\n");
  ASSERT_TRUE(serve()) << server_->err();

  struct Case {
    std::string path;
    uint32_t flags;
    std::string expected;
  };
  const Case cases[] = {
      {"/28.EE94F7271601/address", 0, "28EE94F72716018D"},
      {"/28.EE94F7271601/r_address", 0, "8D011627F794EE28"},
      {"/28.EE94F7271601/id", 0, "EE94F7271601"},
      {"/28.EE94F7271601/r_id", 0, "011627F794EE"},
      {"/28.EE94F7271601/crc8", 0, "8D"},
      {"/28.EE94F7271601/present", 0, "1"},
      {"/28.EE94F7271601/locator", 0, "FFFFFFFFFFFFFFFF"},
      {"/28EE94F72716018D/alias", 0, "Boiler flow"},
      {"/Boiler flow/temperature", 0x10000, "     73.5125"},
      {"/uncached/28.EE94F7271601.8D/temperature", kTrimFlag, "23.0625"},
      {"/bus.0/28.EE94F7271601/tempres", 0, "          12"},
      {"/28.EE94F7271601/power", 0, "1"},
      {"/3A.517C21000000/PIO.A", 0, "0"},
      {"/3A.517C21000000/sensed.B", 0, "1"},
      {"/structure/28/temperature", 0, "t,000000,000001,ro,000012,v,"},
      {"/settings/units/temperature_scale", 0x20000, "K"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.path, c.flags), c.expected) << c.path;

  const auto part = ask(kRead, "/28.EE94F7271601/address", 0, {}, 4, 2);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->payload, "EE94");
  EXPECT_EQ(part->header.typeOrRet, 4);

  // Names only with the alias flag; the bus list with its flag; the device format of the flags.
  const auto all = ask(kDirAll, "/", kAliasFlag | kBusListFlag | 0x05000000);
  ASSERT_TRUE(all);
  EXPECT_EQ(textOf(*all), "/Boiler flow,/" + RomCodeFormText(kSwitch, RomCodeForm::FamilyIdCrc) +
                             ",/bus.0,/uncached,/settings,/structure,/simultaneous,/alarm");

  // DIR: a message an entry, then an empty one.
  OwClient dir(port_);
  ASSERT_TRUE(dir.request(kDir, "/uncached"));
  std::vector<std::string> entries;
  for (auto entry = dir.reply(); entry && entry->header.payload > 0; entry = dir.reply())
    entries.push_back(textOf(*entry));
  EXPECT_EQ(entries, (std::vector<std::string>{"/uncached/28.EE94F7271601", "/uncached/3A.517C21000000"}));

  const auto device = ask(kDirAllSlash, "/28.EE94F7271601");
  ASSERT_TRUE(device);
  EXPECT_EQ(textOf(*device),
            "/28.EE94F7271601/address,/28.EE94F7271601/alias,/28.EE94F7271601/crc8,/28.EE94F7271601/family,"
            "/28.EE94F7271601/fasttemp,/28.EE94F7271601/id,/28.EE94F7271601/latesttemp,/28.EE94F7271601/locator,"
            "/28.EE94F7271601/power,/28.EE94F7271601/present,/28.EE94F7271601/r_address,/28.EE94F7271601/r_id,"
            "/28.EE94F7271601/r_locator,/28.EE94F7271601/temperature,/28.EE94F7271601/temperature10,"
            "/28.EE94F7271601/temperature11,/28.EE94F7271601/temperature12,/28.EE94F7271601/temperature9,"
            "/28.EE94F7271601/temphigh,/28.EE94F7271601/templow,/28.EE94F7271601/tempres,/28.EE94F7271601/type");
  EXPECT_EQ(ret(kPresence, "/28.EE94F7271601"), 0);
  EXPECT_EQ(ret(kPresence, "/28.EE94F7271602"), kNoSuchPath);
}

TEST_F(ServedBus, ErrorsCarryOwserversReturnCodes) {
  startBus({kThermometer});
  ASSERT_TRUE(serve()) << server_->err();
  ASSERT_EQ(read("/28.EE94F7271601/family"), "28");  // the bus listed once
  const size_t wireBefore = wireBytes().size();

  struct Case {
    int32_t type;
    std::string path;
    std::string value;
    int32_t ret;
  };
  const Case cases[] = {
      {kRead, "/28.EE94F7271601/humidity", "", kNoSuchPath},
      {kRead, "/10.EE94F7271601/temperature", "", kNoSuchPath},
      {kRead, "/nothing", "", kNoSuchPath},
      {kRead, "/28.EE94F7271601", "", kIsADirectory},
      {kRead, "/", "", kIsADirectory},
      {kDirAllSlash, "/28.EE94F7271601/temperature", "", kNotADirectory},
      {kWrite, "/28.EE94F7271601/temperature", "20", kNotWritable},
      {kWrite, "/28.EE94F7271601/address", "28", kNotWritable},
      {kWrite, "/28.EE94F7271601/templow", "200", kBadValue},
      {kWrite, "/28.EE94F7271601/tempres", "warm", kBadValue},
      {kWrite, "/28.EE94F7271601/tempres", "8", kBadValue},
      {99, "/", "", kUnknownType},
      {kRead, "/28.EE94F7271601/../settings", "", kNoSuchPath},
      {kRead, "/" + std::string(5000, 'a'), "", kPathTooLong},
  };
  for (const Case& c : cases) EXPECT_EQ(ret(c.type, c.path, c.value), c.ret) << c.type << ' ' << c.path.substr(0, 40);
  OwClient nul(port_);
  ASSERT_TRUE(nul.send(EncodeHeader({0, 20, kRead, 0, 65536, 0}) + std::string("/28.EE94F7271601\0/ty", 20)));
  const auto nulReply = nul.reply();
  ASSERT_TRUE(nulReply);
  EXPECT_EQ(nulReply->header.typeOrRet, kNoSuchPath);
  EXPECT_EQ(wireBytes().size(), wireBefore);  // none of them went on the wire
  // A fresh read goes to the device without a search, and hears that it is not there.
  EXPECT_EQ(ret(kRead, "/uncached/28.EE94F7271602/temperature"), kNoSuchPath);
}

TEST_F(ServedBus, WritesGoThroughTheVerifiedStepsAndOneNotTakenIsAnError) {
  startBus({kThermometer, kOldThermometer}, {}, BusProfile{.dropsWrites = {kOldThermometer}});
  ASSERT_TRUE(serve()) << server_->err();
  EXPECT_EQ(ret(kWrite, "/28.EE94F7271601/templow", "5"), 0);
  EXPECT_EQ(read("/uncached/28.EE94F7271601/templow"), "           5");
  EXPECT_EQ(ret(kWrite, "/28.EE94F7271601/temphigh", "86", 0x10000), 0);  // 30 °C
  EXPECT_EQ(read("/28.EE94F7271601/temphigh"), "          30");
  EXPECT_EQ(wireCount(slotBytes(0x48)), 2u);  // each stored with Copy Scratchpad after its check
  EXPECT_LT(ret(kWrite, "/10.B5A1E2000800/templow", "5"), 0);
}

TEST_F(ServedBus, AReadOnlyServerRefusesEveryWrite) {
  startBus({kThermometer});
  ASSERT_TRUE(serve({"--read-only"})) << server_->err();
  ASSERT_EQ(read("/28.EE94F7271601/templow"), "          70");
  const size_t wireBefore = wireBytes().size();
  EXPECT_EQ(ret(kWrite, "/28.EE94F7271601/templow", "5"), kAccessDenied);
  EXPECT_EQ(ret(kWrite, "/simultaneous/temperature", "1"), kAccessDenied);
  EXPECT_EQ(wireBytes().size(), wireBefore);
  EXPECT_EQ(read("/uncached/28.EE94F7271601/templow"), "          70");
}

// Ten clients polling one sensor cost the bus one conversion; /uncached reads afresh.
TEST_F(ServedBus, ReadsComeFromAShortCacheButNotUnderUncached) {
  startBus({kThermometer});
  ASSERT_TRUE(serve()) << server_->err();
  std::vector<std::unique_ptr<OwClient>> clients;
  for (int i = 0; i < 10; ++i) {
    clients.push_back(std::make_unique<OwClient>(port_));
    ASSERT_TRUE(clients.back()->request(kRead, "/28.EE94F7271601/temperature"));
  }
  for (auto& client : clients) {
    const auto reply = client->reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(textOf(*reply), "          25");
  }
  EXPECT_EQ(wireCount(slotBytes(0x44)), 1u);
  EXPECT_EQ(read("/uncached/28.EE94F7271601/temperature"), "          25");
  EXPECT_EQ(wireCount(slotBytes(0x44)), 2u);
}

std::string convertOne(const RomCode& device) {
  std::string slots = slotBytes(0x55);
  for (const uint8_t byte : device) slots += slotBytes(byte);
  return slots + slotBytes(0x44);
}

std::string uncachedTemperature(const RomCode& device) {
  return "/uncached/" + RomCodeFormText(device, RomCodeForm::FamilyDotId) + "/temperature";
}

// Fresh reads of most of the bus's thermometers that wait together behind another read
// share one Skip ROM conversion; a fresh read that comes while its device converts gets a
// conversion of its own, since one begun before it was asked is not fresh.
TEST_F(ServedBus, FreshReadsWaitingTogetherShareOneConversion) {
  const RomCode second = code("28 01 02 03 04 05 06"), third = code("28 0A 0B 0C 0D 0E 0F");
  startBus({kThermometer, second, third}, {},
           BusProfile{.celsius = {{second, 21.5}, {third, 22.5}},
                      .conversionMs = {{kThermometer, 400}, {second, 400}, {third, 400}}});
  ASSERT_TRUE(serve()) << server_->err();
  OwClient first(port_), together(port_), alsoTogether(port_);
  ASSERT_TRUE(first.request(kRead, uncachedTemperature(kThermometer)));
  ASSERT_TRUE(waitForWire(convertOne(kThermometer)));
  ASSERT_TRUE(together.request(kRead, uncachedTemperature(second)));
  ASSERT_TRUE(alsoTogether.request(kRead, uncachedTemperature(third)));
  const auto firstReply = first.reply(), secondReply = together.reply(), thirdReply = alsoTogether.reply();
  ASSERT_TRUE(firstReply && secondReply && thirdReply);
  EXPECT_EQ(textOf(*firstReply), "          25");
  EXPECT_EQ(textOf(*secondReply), "        21.5");
  EXPECT_EQ(textOf(*thirdReply), "        22.5");
  EXPECT_EQ(wireCount(slotBytes(0xCC) + slotBytes(0x44)), 1u);
  EXPECT_EQ(wireCount(convertOne(second)) + wireCount(convertOne(third)), 0u);

  OwClient early(port_), late(port_);
  ASSERT_TRUE(early.request(kRead, uncachedTemperature(second)));
  ASSERT_TRUE(waitForWire(convertOne(second)));
  ASSERT_TRUE(late.request(kRead, uncachedTemperature(second)));
  ASSERT_TRUE(early.reply() && late.reply());
  EXPECT_EQ(wireCount(convertOne(second)), 2u) << "the late read waited for a conversion of its own";
}

// pyownet gives up after 2 s without a word: a request behind another's conversion
// hears at least once a second that it waits.
TEST_F(ServedBus, ARequestWaitingForTheBusGetsPings) {
  const RomCode second = code("28 01 02 03 04 05 06");
  startBus({kThermometer, second}, {}, BusProfile{.conversionMs = {{kThermometer, 700}, {second, 700}}});
  ASSERT_TRUE(serve()) << server_->err();
  ASSERT_EQ(read("/28.EE94F7271601/family"), "28");  // the bus listed
  OwClient first(port_), behind(port_);
  ASSERT_TRUE(first.request(kRead, "/uncached/28.EE94F7271601/temperature"));
  ASSERT_TRUE(behind.request(kRead, "/28." + RomCodeFormText(second, RomCodeForm::FamilyIdCrc).substr(2, 12) +
                                        "/temperature"));
  const auto reply = behind.reply();
  ASSERT_TRUE(reply);
  EXPECT_GE(reply->pings, 1);
  EXPECT_LT(reply->longestSilence, 1s);
  EXPECT_EQ(textOf(*reply), "          25");
  ASSERT_TRUE(first.reply());
}

TEST_F(ServedBus, SimultaneousTemperatureConvertsTheWholeBusOnce) {
  startBus({kThermometer});
  ASSERT_TRUE(serve()) << server_->err();
  EXPECT_EQ(ret(kWrite, "/simultaneous/temperature", "1"), 0);
  EXPECT_EQ(wireCount(slotBytes(0xCC) + slotBytes(0x44)), 1u);
  EXPECT_EQ(ret(kWrite, "/simultaneous/temperature", "2"), kBadValue);
}

TEST_F(ServedBus, AbsurdHeadersAndGarbageCloseTheConnectionAndOthersAreServed) {
  startBus({kThermometer});
  ASSERT_TRUE(serve()) << server_->err();
  const std::string cases[] = {
      EncodeHeader({0, 70000, kRead, 0, 0, 0}),
      EncodeHeader({0, -5, kRead, 0, 0, 0}),
      EncodeHeader({0, INT32_MAX, kWrite, 0, INT32_MAX, 0}),
      std::string(64, '\xA5'),
  };
  for (const std::string& bytes : cases) {
    OwClient bad(port_);
    ASSERT_TRUE(bad.send(bytes));
    EXPECT_TRUE(bad.closedWithin(5s));
  }
  EXPECT_EQ(read("/28.EE94F7271601/family"), "28");
  EXPECT_TRUE(server_->running());
}

// A client that asks on one persistent connection and never reads its replies is closed
// once 1 MiB of them waits for it; another client is served meanwhile.
TEST_F(ServedBus, AClientThatNeverReadsIsClosedAndOthersAreServed) {
  startBus({kThermometer});
  ASSERT_TRUE(serve()) << server_->err();
  ASSERT_EQ(read("/28.EE94F7271601/family"), "28");
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int smallBuffer = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof smallBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string path = std::string("/settings/return_codes/text.ALL") + '\0';
  const std::string request =
      EncodeHeader({0, static_cast<int32_t>(path.size()), kRead, kPersistenceFlag, 65536, 0}) + path;
  bool closed = false, servedMeanwhile = false;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  size_t at = 0;  // into the request on its way: a send may take part of it
  // About 11 000 requests go out before the close (those in the sockets' buffers among
  // them); without the limit it would come only at the memory's end.
  for (int sent = 0; !closed && sent < 50000 && std::chrono::steady_clock::now() < deadline;) {
    const ssize_t n = ::send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      closed = errno != EAGAIN && errno != EWOULDBLOCK;
      if (!closed) std::this_thread::sleep_for(5ms);
      continue;
    }
    at = (at + static_cast<size_t>(n)) % request.size();
    if (at == 0 && ++sent == 100) servedMeanwhile = read("/28.EE94F7271601/type") == "DS18B20";
  }
  ::close(fd);
  EXPECT_TRUE(closed) << "the replies were buffered on";
  EXPECT_TRUE(servedMeanwhile);
  EXPECT_EQ(read("/28.EE94F7271601/family"), "28");
}

// As owserver does, after 10 s; meanwhile the others are served.
TEST_F(ServedBus, HalfAHeaderHeldOpenIsClosedAfterTenSeconds) {
  startBus({kThermometer});
  ASSERT_TRUE(serve()) << server_->err();
  OwClient half(port_);
  ASSERT_TRUE(half.send(EncodeHeader({0, 3, kRead, 0, 0, 0}).substr(0, 10)));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(read("/28.EE94F7271601/family"), "28");
  EXPECT_FALSE(half.closedWithin(8s));
  EXPECT_TRUE(half.closedWithin(5s));
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_GE(held, 9s);
  EXPECT_LT(held, 14s);
}

TEST_F(ServedBus, HundredsOfSilentConnectionsDoNotKeepANewClientOut) {
  startBus({kThermometer});
  ASSERT_TRUE(serve()) << server_->err();
  std::vector<std::unique_ptr<OwClient>> silent;
  for (int i = 0; i < 300; ++i) {
    silent.push_back(std::make_unique<OwClient>(port_));
    ASSERT_TRUE(silent.back()->connected()) << i;
  }
  EXPECT_EQ(read("/28.EE94F7271601/family"), "28");
  // The first were closed to make room, the last are held.
  EXPECT_TRUE(silent.front()->closedWithin(2s));
  EXPECT_FALSE(silent.back()->closedWithin(200ms));
}

TEST_F(ServedBus, AnAddressInUseIsExitThreeAndASignalEndsWithZeroAndNoLock) {
  startBus({kThermometer});
  ASSERT_TRUE(serve()) << server_->err();
  ASSERT_TRUE(fs::exists(lockFile()));

  const std::string address = "127.0.0.1:" + std::to_string(port_);
  const Ended taken = runToEnd({"--serve", "--listen", address, "--port", "/dev/null"});
  EXPECT_EQ(taken.exitCode, 3);
  EXPECT_TRUE(taken.err.starts_with("Tessik: cannot listen on " + address + ": ")) << taken.err;

  ASSERT_TRUE(server_->signal(SIGTERM));
  const auto status = server_->waitForEnd(10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server_->err();
  EXPECT_FALSE(fs::exists(lockFile()));
  server_.reset();
}

}  // namespace
}  // namespace served_bus

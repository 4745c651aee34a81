// The served bus beside Debian's owserver and owhttpd: owhttpd and owserver as clients in
// front of Tessik, and owserver on the same simulated bus giving the same tree.

#include <set>

#include "FreeLocalPort.h"
#include "ServedBus.h"

namespace served_bus {
namespace {

using namespace ow;

// The body of an HTTP/1.0 GET, or nullopt when nothing answered in time.
std::optional<std::string> httpGet(int port, const std::string& path) {
  // OwClient serves here only as a plain TCP connection to owhttpd's port.
  OwClient http(port);
  // owhttpd answers once it has read a header line after the request's.
  if (!http.connected() || !http.send("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n"))
    return std::nullopt;
  // Collects what arrives within 10 s. The body starts after the first blank line; if there is
  // none, nothing usable came back.
  std::string response = http.rest(10s);
  const size_t body = response.find("\r\n\r\n");
  if (body == std::string::npos) return std::nullopt;
  return response.substr(body + 4);
}

// Splits the text at commas: empty text gives no parts, and a trailing comma adds no empty part.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

class PeerServers : public ServedBus {
 protected:
  // Both daemons are needed, so a test is skipped if either is missing.
  void SetUp() override {
    for (const char* tool : {"owserver", "owhttpd"})
      if (!fs::exists(fs::path("/usr/bin") / tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
  }

  // The returned pointer owns the running program, and the daemon runs in the same lock folder as
  // this program.
  std::unique_ptr<SandboxedProgram> daemon(const std::string& name, const std::vector<std::string>& args) {
    return std::make_unique<SandboxedProgram>(
        ProgramLaunch{"/usr/bin/" + name, args, {}, lockFolder().string()});
  }

  // A listing's text through `port`, once the server there answers it.
  static std::optional<std::string> listing(int port, const std::string& path) {
    // Up to 50 attempts, 200 ms apart, while the daemon starts. A refused connection and an error
    // return are both tried again.
    for (int attempt = 0; attempt < 50; ++attempt) {
      OwClient client(port);
      if (client.connected() && client.request(kDirAll, path))
        if (const auto reply = client.reply(10s); reply && reply->header.typeOrRet >= 0)
          return reply->payload.substr(0, static_cast<size_t>(reply->header.size));
      std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
  }
  // Like the fixture's read, but aimed at any port, so owserver's and Tessik's answers can be
  // compared.
  static std::string readAt(int port, const std::string& path) {
    OwClient client(port);
    if (!client.request(kRead, path)) return "no request";
    const auto reply = client.reply();
    if (!reply) return "no reply";
    if (reply->header.typeOrRet < 0) return "error " + std::to_string(reply->header.typeOrRet);
    return reply->payload.substr(0, static_cast<size_t>(reply->header.size));
  }
};

TEST_F(PeerServers, OwhttpdShowsTheServedBusInItsPagesAndJson) {
  startBus({kThermometer, kSwitch}, {}, BusProfile{.celsius = {{kThermometer, 23.0625}}});
  ASSERT_TRUE(serve()) << server_->err();
  const int web = FreeLocalPort();
  const auto httpd = daemon("owhttpd", {"-s", "127.0.0.1:" + std::to_string(port_), "-p", "127.0.0.1:" + std::to_string(web),
                                        "--foreground"});
  // Waits up to 100 × 200 ms = 20 s until owhttpd accepts connections.
  for (int attempt = 0; attempt < 100 && !OwClient(web).connected(); ++attempt) std::this_thread::sleep_for(200ms);
  const auto root = httpGet(web, "/");
  ASSERT_TRUE(root) << "owhttpd did not answer";
  EXPECT_NE(root->find("28.EE94F7271601"), std::string::npos) << *root;
  EXPECT_NE(root->find("3A.517C21000000"), std::string::npos) << *root;
  const auto page = httpGet(web, "/28.EE94F7271601");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("23.0625"), std::string::npos) << *page;
  const auto json = httpGet(web, "/json/28.EE94F7271601");
  ASSERT_TRUE(json);
  // Each key and value is looked for in the JSON text as one quoted pair.
  for (const char* pair : {"\"temperature\":\"23.0625\"", "\"type\":\"DS18B20\"", "\"tempres\":\"12\"",
                           "\"address\":\"28EE94F72716018D\""})
    EXPECT_NE(json->find(pair), std::string::npos) << pair << " in " << *json;
  const auto busJson = httpGet(web, "/json/");
  ASSERT_TRUE(busJson);
  EXPECT_NE(busJson->find("\"28.EE94F7271601\""), std::string::npos) << *busJson;
}

// owserver passes its clients' requests on, with its tokens after each payload.
TEST_F(PeerServers, AnOwserverChainedInFrontServesItsClients) {
  startBus({kThermometer}, {}, BusProfile{.celsius = {{kThermometer, 23.0625}}});
  ASSERT_TRUE(serve()) << server_->err();
  const int front = FreeLocalPort();
  const auto chained = daemon("owserver", {"-s", "127.0.0.1:" + std::to_string(port_), "-p",
                                           "127.0.0.1:" + std::to_string(front), "--foreground"});
  // The chained owserver forwards its listing to this program, which shows whether it has started
  // and connected.
  const auto listed = listing(front, "/");
  ASSERT_TRUE(listed) << "the chained owserver did not answer";
  EXPECT_NE(listed->find("/28.EE94F7271601"), std::string::npos) << *listed;
  EXPECT_EQ(readAt(front, "/uncached/28.EE94F7271601/temperature"), "     23.0625");
  EXPECT_EQ(readAt(front, "/28.EE94F7271601/tempres"), "          12");
  EXPECT_EQ(readAt(front, "/28.EE94F7271601/type"), "DS18B20");
}

// owserver on the bus first, then Tessik: the same devices, and the same text for every
// property both list.
TEST_F(PeerServers, OwserverAndTessikGiveTheSameTreeOfOneBus) {
  // Seven bytes each, which code() turns into a full ROM code.
  const RomCode converter = code("20 5A 31 C7 00 00 00"), counter = code("1D 2A 9F 05 00 00 00"),
                eightChannels = code("29 6B 02 0E 00 00 00"), battery = code("26 E1 07 6C 01 00 00");
  startBus({kThermometer, kSwitch, converter, counter, eightChannels, battery}, {},
           BusProfile{.celsius = {{kThermometer, 23.0625}},
                      .inputs = {{kSwitch, 0xFD}, {eightChannels, 0xF0}},
                      .counters = {{counter, {1234, 5}}},
                      .voltages = {{battery, {5.0, 2.37}}}});
  // Builds the tree from a root listing. Only entries whose text after the '/' parses as a ROM
  // code are kept, which drops bus.0, settings and the like. Each property is read under /uncached
  // and keyed by its last path segment, so the two servers' trees compare by device and by name.
  const auto tree = [](int port) {
    std::map<std::string, std::map<std::string, std::string>> values;
    const auto root = listing(port, "/");
    if (!root) return values;
    for (const std::string& entry : split(*root)) {
      if (!RomCodeFromText(entry.substr(1))) continue;
      auto& device = values[entry];
      for (const std::string& path : split(listing(port, entry).value_or("")))
        device[path.substr(path.rfind('/') + 1)] = readAt(port, "/uncached" + path);
    }
    return values;
  };

  const int theirs = FreeLocalPort();
  // owserver drives the simulated bus's terminal itself. Its tree is taken, and owserver is ended,
  // before serve() starts this program on the same bus.
  auto owserver = daemon("owserver", {"--passive=" + terminal(), "--8bit", "-p", "127.0.0.1:" + std::to_string(theirs),
                                      "--foreground"});
  const auto expected = tree(theirs);
  owserver->signal(SIGTERM);
  ASSERT_TRUE(owserver->waitForEnd(10s));
  // One entry for each of the six devices on the bus.
  ASSERT_EQ(expected.size(), 6u) << "owserver did not list the bus";

  ASSERT_TRUE(serve()) << server_->err();
  const auto ours = tree(port_);
  ASSERT_EQ(ours.size(), expected.size());
  for (const auto& [device, properties] : expected) {
    ASSERT_TRUE(ours.count(device)) << device;
    int compared = 0;
    // Only names that both servers list are compared. At least 8 per device must match, so a tree
    // that is nearly empty cannot pass.
    for (const auto& [name, text] : properties) {
      const auto mine = ours.at(device).find(name);
      if (mine == ours.at(device).end()) continue;
      // Not one meaning: owserver's `humidity` is the HIH-3600 formula (its offset 0.8 V
      // over VDD), ours the HIH-4000's (0.16 of VDD) to 0.1 %; they agree at 5 V but for
      // the digits.
      if (name == "humidity") continue;
      EXPECT_EQ(mine->second, text) << device << '/' << name;
      ++compared;
    }
    EXPECT_GE(compared, 8) << device;
  }
  const auto& thermometer = ours.at("/28.EE94F7271601");
  // These names must appear in both trees, which means the comparison above actually covered them.
  for (const char* name : {"temperature9", "temperature10", "temperature11", "temperature12", "fasttemp", "latesttemp"})
    EXPECT_TRUE(expected.at("/28.EE94F7271601").count(name) && thermometer.count(name)) << name << " compared";
  for (const char* name : {"VDD", "VAD", "temperature"})
    EXPECT_TRUE(expected.at("/26.E1076C010000").count(name) && ours.at("/26.E1076C010000").count(name)) << name;
}

}  // namespace
}  // namespace served_bus

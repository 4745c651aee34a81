// The search through the serial component on a pseudo-terminal, against the simulated
// adapter: the bytes on the wire at their rates, and the port's rate put back.

#include <gtest/gtest.h>

#include <utility>

#include "AdapterSimulator.h"
#include "ComPortExchange.h"
#include "EComPort.h"
#include "ListedPorts.h"
#include "OneWireCodec.h"
#include "PosixSerialDevice.h"
#include "PrivatePortSources.h"
#include "RomSearch.h"
#include "TComPort.h"

namespace {

const RomCode kThermometer = *parseRomCode("28 EE 94 F7 27 16 01");

using WireBytes = std::vector<std::pair<int, uint8_t>>;  // (bit/s, byte) in order

WireBytes onWire(int rate, const std::string& bytes) {
  WireBytes wire;
  for (const char byte : bytes) wire.emplace_back(rate, static_cast<uint8_t>(byte));
  return wire;
}

// One pass over a single device, as the search puts it on the wire.
WireBytes searchPassFor(const RomCode& code) {
  WireBytes wire = onWire(9600, "\xF0");
  std::string slots = SlotBytes(0xF0) + "\xFE\xFE";
  for (int bit = 0; bit < 64; ++bit) {
    slots.push_back(((code[bit / 8] >> (bit % 8)) & 1) ? '\xFF' : '\x00');
    if (bit < 63) slots += "\xFE\xFE";
  }
  const WireBytes rest = onWire(115200, slots);
  wire.insert(wire.end(), rest.begin(), rest.end());
  return wire;
}

struct SearchOnPty : ::testing::Test {
  PrivatePortSources locks;
  std::unique_ptr<AdapterSimulator> simulator;
  TComPort port{std::make_unique<PosixSerialDevice>(locks.sources), std::make_shared<ListedPorts>()};

  void start(SimulatorConfig config) {
    simulator = std::make_unique<AdapterSimulator>(std::move(config));
    simulator->start();
    port.SetPort(simulator->terminalPath());
    port.SetBaudRate(TBaudRate::br19200);
    port.Open();
  }

  SearchResult search() {
    ComPortExchange exchange(port);
    BusMaster master(exchange);
    return RomSearch(master).run();
  }

  WireBytes recorded() const {
    WireBytes wire;
    for (const ExchangeRecord& record : simulator->records())
      for (const uint8_t byte : record.received) wire.emplace_back(record.rate, byte);
    return wire;
  }

  // The rate the line runs at now, as the adapter sees the next byte.
  int lineRateAfter() {
    const size_t before = simulator->records().size();
    port.WriteStr("\x55");
    if (!simulator->waitForRecords(before + 1, std::chrono::seconds(10))) return 0;
    return simulator->records().back().rate;
  }
};

TEST_F(SearchOnPty, PutsThePassOnTheWireAndPutsTheRateBack) {
  SimulatorConfig config;
  config.devices = {kThermometer};
  start(config);
  const SearchResult result = search();
  EXPECT_EQ(result.outcome, SearchOutcome::Devices);
  EXPECT_EQ(result.devices, (std::vector<FoundDevice>{{kThermometer, true}}));
  EXPECT_EQ(result.roundTrips, 66);
  EXPECT_EQ(recorded(), searchPassFor(kThermometer));
  EXPECT_EQ(port.BaudRate(), TBaudRate::br19200);
  EXPECT_EQ(lineRateAfter(), 19200);
}

TEST_F(SearchOnPty, SilentAdapterIsNoEchoAtTheFirstDeadline) {
  SimulatorConfig config;
  config.faults.noAdapter = true;
  start(config);
  const auto begin = std::chrono::steady_clock::now();
  const SearchResult result = search();
  EXPECT_EQ(result.outcome, SearchOutcome::NoEcho);
  EXPECT_EQ(result.roundTrips, 1);
  // A deadline, not a fixed wait: it has to have passed (102 ms), nothing more is asked.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(100));
  EXPECT_EQ(lineRateAfter(), 19200);
}

TEST_F(SearchOnPty, AVanishedAdapterEndsTheSearchWithThePortError) {
  SimulatorConfig config;
  config.devices = {kThermometer};
  config.faults.vanishAfterBytes = 40;
  start(config);
  try {
    search();
    ADD_FAILURE() << "the search ran on a vanished adapter";
  } catch (const EComPort& error) {
    EXPECT_EQ(std::string(error.what()).rfind("ReadFile function failed", 0), 0u) << error.what();
  }
  EXPECT_EQ(port.BaudRate(), TBaudRate::br19200);
}

}  // namespace

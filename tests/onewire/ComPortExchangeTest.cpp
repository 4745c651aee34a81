// The search through the serial component on a pseudo-terminal, against the simulated
// adapter: the bytes on the wire at their rates, and the port's rate put back.

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "PassiveAdapter.h"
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
    PassiveAdapter master(exchange);
    return RomSearch(master).run();
  }

  // What the adapter received, once it holds `count` bytes (it records a chunk after
  // echoing it) or a generous deadline has passed.
  WireBytes recorded(size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      WireBytes wire;
      for (const ExchangeRecord& record : simulator->records())
        for (const uint8_t byte : record.received) wire.emplace_back(record.rate, byte);
      if (wire.size() >= count || std::chrono::steady_clock::now() >= deadline) return wire;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
  EXPECT_EQ(result.devices, (std::vector<FoundDevice>{{kThermometer, true, HoldRange{30, 39}}}));
  EXPECT_EQ(result.roundTrips, 58);  // bit 56's direction goes with the CRC's bits
  const WireBytes expected = searchPassFor(kThermometer);
  EXPECT_EQ(recorded(expected.size()), expected);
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

// An adapter that sends a byte of its own before each echo: the reset's FF is no presence,
// and the search says no echo came instead of reading the shifted bytes as a bus.
TEST_F(SearchOnPty, AnAdapterAddingBytesIsNoEcho) {
  SimulatorConfig config;
  config.devices = {kThermometer};
  config.faults.addBytes = 1;
  start(config);
  const SearchResult result = search();
  EXPECT_EQ(result.outcome, SearchOutcome::NoEcho);
  EXPECT_TRUE(result.devices.empty());
}

// An adapter with devices that answer the reset and send 0 in every read slot, until it
// vanishes after `echoes` echo bytes; then reads fail with EIO. Records the rates the
// port is set to. It may add bytes of its own after each echo.
class VanishingAdapter : public SerialDevice {
 public:
  VanishingAdapter(size_t echoes, std::vector<int>& rates, std::string ownBytes = {})
      : echoesLeft_(echoes), rates_(rates), ownBytes_(std::move(ownBytes)) {}
  int open(const std::string&) override { return 0; }
  void close() override {}
  int configure(const LineConfig& config) override {
    rates_.push_back(config.bitsPerSecond);
    return 0;
  }
  int setModemLine(ModemLine, bool) override { return 0; }
  int purge(bool, bool) override { return 0; }
  int write(const std::string& bytes, std::chrono::milliseconds, size_t& written) override {
    written = bytes.size();  // it vanishes on the read side
    const size_t echoed = std::min(bytes.size(), echoesLeft_);
    for (const char byte : bytes.substr(0, echoed))
      input_.push_back(byte == '\xF0' ? '\xE0' : byte == '\xFE' ? '\x00' : byte);
    echoesLeft_ -= echoed;
    input_ += ownBytes_;
    return 0;
  }
  int bytesWaiting(int& count) override {
    count = static_cast<int>(input_.size());
    return 0;
  }
  int read(size_t maxBytes, std::string& bytes) override {
    if (input_.empty() && echoesLeft_ == 0) return EIO;
    bytes = input_.substr(0, maxBytes);
    input_.erase(0, bytes.size());
    return 0;
  }
  int waitReadable(std::chrono::milliseconds, bool& ready) override {
    ready = !input_.empty();
    return echoesLeft_ == 0 ? EIO : 0;
  }

 private:
  std::string input_;
  size_t echoesLeft_;
  std::vector<int>& rates_;
  std::string ownBytes_;
};

// Bytes beyond the echoes come back with them, so that the bus master sees the count is off.
TEST(ComPortExchange, BytesTheAdapterAddsComeBackWithTheEchoes) {
  std::vector<int> rates;
  TComPort port(std::make_unique<VanishingAdapter>(1000, rates, "\x55"),
                std::make_shared<ListedPorts>());
  port.Open();
  ComPortExchange exchange(port);
  EXPECT_EQ(exchange.exchange(std::string(3, '\xFE'), LineSpeed::Slots, std::chrono::seconds(1)),
            std::string("\0\0\0\x55", 4));
  PassiveAdapter master(exchange);
  EXPECT_EQ(master.reset(), ResetOutcome::NoEcho);
  EXPECT_THROW(master.readBits(2), NoEchoError);
}

TEST(ComPortExchange, APortFailurePassesThroughAndTheRateGoesBack) {
  std::vector<int> rates;
  TComPort port(std::make_unique<VanishingAdapter>(40, rates), std::make_shared<ListedPorts>());
  port.SetBaudRate(TBaudRate::br19200);
  port.Open();
  try {
    ComPortExchange exchange(port);
    PassiveAdapter master(exchange);
    const SearchResult result = RomSearch(master).run();
    ADD_FAILURE() << "the search ran on a vanished adapter: " << SearchSummaryText(result);
  } catch (const EComPort& error) {
    EXPECT_STREQ(error.what(), "ReadFile function failed (win error code: 5)");
  }
  // The vanished device was released at its error: the rate goes back as a setting only.
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(rates, (std::vector<int>{19200, 9600, 115200}));
  EXPECT_EQ(port.BaudRate(), TBaudRate::br19200);
}

}  // namespace

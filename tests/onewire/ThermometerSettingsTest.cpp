// A thermometer's resolution and alarm limits on the simulator's bus model: the wire steps
// of a write, what the EEPROM keeps (seen through Recall E2), and the write that differs.

#include <gtest/gtest.h>

#include "PassiveAdapter.h"
#include "AddressedDevice.h"
#include "OneWireCodec.h"
#include "RomCode.h"
#include "SimulatedBusExchange.h"
#include "ThermometerConfigurator.h"
#include "ThermometerDevice.h"
#include "ThermometerProperties.h"

namespace {

using std::chrono::microseconds;

RomCode code(const char* text) { return *parseRomCode(text); }

const RomCode kThermometer = code("28 EE 94 F7 27 16 01");
const RomCode kOldThermometer = code("10 A1 B2 C3 D4 E5 F6");
const RomCode kDs1825 = code("3B 5A 04 1C 00 00 00");

std::string matchRom(const RomCode& rom) {
  std::string slots = SlotBytes(0x55);
  for (uint8_t byte : rom) slots += SlotBytes(byte);
  return slots;
}

// The idle wait moves the model's clock on, as time passes on a real line.
struct SettingsOnTheBus {
  explicit SettingsOnTheBus(const std::vector<RomCode>& devices, const BusProfile& profile = {})
      : bus(devices, profile) {}

  ThermometerConfigurator configurator() {
    return ThermometerConfigurator(master, [this](microseconds time) {
      waits.push_back(time);
      bus.idleFor(static_cast<double>(time.count()));
      return true;
    });
  }
  // The slot bytes of each exchange at 115200 bit/s that began with this command.
  size_t sent(const RomCode& rom, uint8_t command) const {
    return std::count_if(bus.exchanges.begin(), bus.exchanges.end(), [&](const auto& e) {
      return e.bytes.starts_with(matchRom(rom) + SlotBytes(command));
    });
  }

  SimulatedBusExchange bus;
  PassiveAdapter master{bus};
  std::vector<microseconds> waits;
};

// Each setting is written, compared, copied with the EEPROM's write time idle, and
// checked through Recall E2; the parasite-powered device has only the idle line for its
// EEPROM write.
TEST(ThermometerSettings, WriteCompareCopyAndRecall) {
  struct Case {
    const char* name;
    RomCode device;
    ThermometerConfig config;
    bool parasite;
    uint8_t addressPins = 0x0F;  // a DS1825's, in the configuration byte's bits 0-3
  };
  const Case cases[] = {
      {"9 bits", kThermometer, {9, 20, 30}, false},
      {"10 bits", kThermometer, {10, 20, 30}, false},
      {"11 bits", kThermometer, {11, 20, 30}, true},
      {"12 bits", kThermometer, {12, 20, 30}, false},
      {"the widest limits", kThermometer, {12, -55, 125}, true},
      {"limits equal", kThermometer, {9, 0, 0}, false},
      {"family 10, limits only", kOldThermometer, {std::nullopt, -55, 125}, true},
      {"a DS1825 with its pins at 0101", kDs1825, {10, 20, 30}, false, 0x05},
      {"a DS1825 with its pins at 0000", kDs1825, {9, -10, 40}, true, 0x00},
  };
  for (const Case& c : cases) {
    BusProfile profile{.addressPins = {{c.device, c.addressPins}}};
    if (c.parasite) profile.parasite = {c.device};
    SettingsOnTheBus bus({c.device}, profile);
    ThermometerConfigurator configurator = bus.configurator();
    const ThermometerConfigResult applied = configurator.apply(c.device, c.config);
    EXPECT_EQ(applied.outcome, DeviceOutcome::Done) << c.name;
    EXPECT_EQ(applied.config, c.config) << c.name;

    std::string written = SlotBytes(static_cast<uint8_t>(c.config.highCelsius)) +
                          SlotBytes(static_cast<uint8_t>(c.config.lowCelsius));
    if (c.config.resolutionBits)
      written += SlotBytes(static_cast<uint8_t>(0x1F | (*c.config.resolutionBits - 9) << 5));
    EXPECT_EQ(bus.bus.exchanges[1].bytes, matchRom(c.device) + SlotBytes(0x4E) + written) << c.name;
    EXPECT_EQ(bus.sent(c.device, 0xBE), 2u) << c.name << ": the read-backs of the scratchpad and the EEPROM";
    EXPECT_EQ(bus.sent(c.device, 0x48), 1u) << c.name;
    EXPECT_EQ(bus.sent(c.device, 0xB8), 1u) << c.name;
    EXPECT_EQ(bus.waits, std::vector<microseconds>{kEepromWriteTime}) << c.name;

    // A write to the scratchpad alone, then Recall E2: the EEPROM's values come back.
    AddressedDevice device(bus.master, c.device, [](microseconds) { return true; });
    ThermometerDevice(device).writeScratchpad({0x7D, 0x7D, 0x7F});
    const ThermometerConfigResult recalled = configurator.recall(c.device);
    EXPECT_EQ(recalled.outcome, DeviceOutcome::Done) << c.name;
    EXPECT_EQ(recalled.config, c.config) << c.name;
  }
}

TEST(ThermometerSettings, ReadsAFreshDevicesFactoryValues) {
  SettingsOnTheBus bus({kThermometer, kOldThermometer});
  EXPECT_EQ(bus.configurator().read(kThermometer).config, (ThermometerConfig{12, 70, 75}));
  EXPECT_EQ(bus.configurator().read(kOldThermometer).config, (ThermometerConfig{std::nullopt, 70, 75}));
}

// Values a device cannot take are refused before anything goes on the wire.
TEST(ThermometerSettings, RefusesWhatTheDeviceCannotTake) {
  const struct {
    RomCode device;
    ThermometerConfig config;
    const char* problem;
  } cases[] = {
      {kThermometer, {12, 31, 30}, "the low alarm limit (31 °C) is above the high one (30 °C)"},
      {kThermometer, {12, -56, 30}, "an alarm limit is -55 °C to 125 °C, not -56 °C"},
      {kThermometer, {12, 20, 126}, "an alarm limit is -55 °C to 125 °C, not 126 °C"},
      {kThermometer, {8, 20, 30}, "the resolution is 9 to 12 bits, not 8"},
      {kOldThermometer, {9, 20, 30}, "family 10 has no resolution to set"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ThermometerConfigProblem(c.device[0], c.config), c.problem);
    SettingsOnTheBus bus({c.device});
    EXPECT_EQ(bus.configurator().apply(c.device, c.config).outcome, DeviceOutcome::Refused);
    EXPECT_TRUE(bus.bus.exchanges.empty()) << c.problem;
  }
}

// A device that drops the write reads back its old values: nothing is copied, and the
// EEPROM keeps what it had.
TEST(ThermometerSettings, AReadBackThatDiffersIsNotCopied) {
  SettingsOnTheBus bus({kThermometer}, BusProfile{.dropsWrites = {kThermometer}});
  ThermometerConfigurator configurator = bus.configurator();
  const ThermometerConfigResult applied = configurator.apply(kThermometer, {9, 20, 30});
  EXPECT_EQ(applied.outcome, DeviceOutcome::DidNotTake);
  EXPECT_EQ(applied.config, (ThermometerConfig{12, 70, 75}));
  EXPECT_EQ(bus.sent(kThermometer, 0x48), 0u);
  EXPECT_EQ(bus.sent(kThermometer, 0xB8), 1u) << "the scratchpad is put back as the EEPROM holds it";
  EXPECT_TRUE(bus.bus.exchanges.back().bytes.starts_with(matchRom(kThermometer) + SlotBytes(0xBE)))
      << "the values recalled are read";
  EXPECT_TRUE(bus.waits.empty());
  EXPECT_EQ(configurator.recall(kThermometer).config, (ThermometerConfig{12, 70, 75}));
}

// On parasite power with a weak pull-up the EEPROM loses the copy: the recall after it
// says so, and the values the device keeps are its old ones.
TEST(ThermometerSettings, ACopyTheEepromLostIsNotTaken) {
  SettingsOnTheBus bus({kThermometer}, BusProfile{.parasite = {kThermometer}, .weakPullup = true});
  ThermometerConfigurator configurator = bus.configurator();
  const ThermometerConfigResult applied = configurator.apply(kThermometer, {9, 20, 30});
  EXPECT_EQ(applied.outcome, DeviceOutcome::DidNotTake);
  EXPECT_EQ(applied.config, (ThermometerConfig{12, 70, 75}));
  EXPECT_EQ(bus.sent(kThermometer, 0x48), 1u);
}

// The waits of a 12-bit conversion asked `polls` times after the first: three quarters
// of its 750 ms, then 10 ms each.
std::vector<microseconds> pollWaits(size_t polls) {
  std::vector<microseconds> waits(polls + 1, microseconds(10000));
  waits.front() = microseconds(562500);
  return waits;
}

// One thermometer's temperature: with its own supply it is asked from three quarters of
// its time on, every 10 ms until it is done, up to its time and 100 ms; on parasite power
// the line stays idle for its time.
TEST(ThermometerTemperature, IsAskedForUntilTheDeviceIsDone) {
  const struct {
    const char* name;
    bool parasite;
    double conversionMs;
    PropertyValue value;
    std::vector<microseconds> waits;
  } cases[] = {
      {"own supply, quick", false, 200, {"temperature", "23.5000", {}}, pollWaits(0)},
      {"own supply", false, 600, {"temperature", "23.5000", {}}, pollWaits(4)},
      {"parasite power", true, 200, {"temperature", "23.5000", {}}, {microseconds(750000)}},
      {"still busy", false, 5000, {"temperature", {}, "not converted (still busy when its time was up)"},
       pollWaits(29)},
  };
  for (const auto& c : cases) {
    BusProfile profile{.celsius = {{kThermometer, 23.5}}, .conversionMs = {{kThermometer, c.conversionMs}}};
    if (c.parasite) profile.parasite = {kThermometer};
    SettingsOnTheBus bus({kThermometer}, profile);
    AddressedDevice device(bus.master, kThermometer, [&](microseconds time) {
      bus.waits.push_back(time);
      bus.bus.idleFor(static_cast<double>(time.count()));
      return true;
    });
    EXPECT_EQ(GetThermometerProperties(device, {"temperature"}), std::vector<PropertyValue>{c.value}) << c.name;
    EXPECT_EQ(bus.waits, c.waits) << c.name;
  }
}

// temperature9 to temperature12 and fasttemp convert at their resolution, which the
// scratchpad holds only for that conversion (no copy to the EEPROM); latesttemp reads
// what the last conversion left without converting.
TEST(ThermometerTemperature, ConvertsAtTheResolutionAskedAndLeavesTheDevicesOwn) {
  SettingsOnTheBus bus({kThermometer}, BusProfile{.celsius = {{kThermometer, 23.5625}}});
  AddressedDevice device(bus.master, kThermometer, [&](microseconds time) {
    bus.waits.push_back(time);
    bus.bus.idleFor(static_cast<double>(time.count()));
    return true;
  });
  const std::vector<PropertyValue> values =
      GetThermometerProperties(device, {"temperature9", "tempres", "latesttemp", "temperature10", "fasttemp",
                                        "temperature12", "latesttemp"});
  EXPECT_EQ(values, (std::vector<PropertyValue>{{"temperature9", "23.5", {}},
                                                {"tempres", "12", {}},
                                                {"latesttemp", "23.5000", {}},
                                                {"temperature10", "23.50", {}},
                                                {"fasttemp", "23.5", {}},
                                                {"temperature12", "23.5625", {}},
                                                {"latesttemp", "23.5625", {}}}));
  EXPECT_EQ(bus.sent(kThermometer, 0x44), 4u);
  EXPECT_EQ(bus.sent(kThermometer, 0x48), 0u) << "the EEPROM keeps its resolution";
  EXPECT_EQ(bus.sent(kThermometer, 0x4E), 6u) << "there and back for each of the three at less than 12 bits";
}

TEST(ThermometerSettings, ADeviceNotOnTheBusIsSaidSo) {
  SettingsOnTheBus empty({});
  EXPECT_EQ(empty.configurator().read(kThermometer).outcome, DeviceOutcome::NotOnBus);
  SettingsOnTheBus other({kOldThermometer});  // a presence, but nobody answers the code
  EXPECT_EQ(other.configurator().apply(kThermometer, {9, 20, 30}).outcome, DeviceOutcome::NotOnBus);
  EXPECT_EQ(other.sent(kThermometer, 0x48), 0u);
}

}  // namespace

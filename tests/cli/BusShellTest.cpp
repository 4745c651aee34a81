// --search and --watch through the built program: a copy beside a Tessik.INI naming the
// simulated adapter, run without any display, with the machine's serial ports masked
// and a lock folder of the test's own.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "AdapterSimulator.h"
#include "SandboxedProgram.h"
#include "ShellMode.h"

namespace {

using namespace shell_test;

struct SearchCase {
  const char* name;
  std::vector<RomCode> devices;
  FaultModes faults;
  int exitCode;
  const char* out;
  const char* err;  // "%s" stands for the terminal's path
  std::vector<std::string> args = {"--search"};
  BusProfile profile = {};
};

class Search : public ShellMode, public ::testing::WithParamInterface<SearchCase> {};

// The port comes from the settings file here; the cases below name it with --port.
TEST_P(Search, PrintsOneLinePerDeviceInTheOrderFound) {
  const SearchCase& c = GetParam();
  startBus(c.devices, c.faults, c.profile);
  const Ended ended = runToEnd(c.args);
  EXPECT_EQ(ended.exitCode, c.exitCode);
  EXPECT_EQ(ended.out, c.out);
  std::string err = c.err;
  if (const size_t at = err.find("%s"); at != std::string::npos) err.replace(at, 2, terminal());
  EXPECT_EQ(ended.err, err);
  EXPECT_FALSE(fs::exists(lockFile()));
  expectSettingsUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Bus, Search,
    ::testing::Values(
        // Zeros are followed first: 10 (bit 3 of the family 0) before 28, 01 (bit 0 is 1) last.
        SearchCase{"ThreeDevicesOneCrcWrong",
                   {code("28EE94F7271601"), code("01AABBCCDDEEFF"), code("10A1B2C3D4E5F600")},
                   {},
                   0,
                   "10A1B2C3D4E5F600\twrong\tDS18S20, DS1920 high-precision thermometer\n"
                   "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\n"
                   "01AABBCCDDEEFF2F\tcorrect\tDS2401, DS1990A silicon serial number\n",
                   ""},
        SearchCase{"UnknownFamily", {code("7F010203040506")}, {}, 0,
                   "7F01020304050611\tcorrect\tunknown\n", ""},
        SearchCase{"NoDevice", {}, {}, 1, "", "Tessik: No device answered the reset.\n"},
        SearchCase{"NoEcho", {code("28EE94F7271601")}, FaultModes{.noAdapter = true}, 3, "",
                   "Tessik: %s: No echo: check the adapter and the port.\n"},
        // A byte of the adapter's own before each echo: the reset's FF is no presence.
        SearchCase{"AdapterAddsBytes", {code("28EE94F7271601")}, FaultModes{.addBytes = 1}, 3, "",
                   "Tessik: %s: No echo: check the adapter and the port.\n"},
        // The reading is a fourth column, empty for a device that is no thermometer.
        SearchCase{"ReadsTheThermometers",
                   {code("28EE94F7271601"), code("01AABBCCDDEEFF")},
                   {},
                   0,
                   "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer"
                   "\t23.0625 °C\n"
                   "01AABBCCDDEEFF2F\tcorrect\tDS2401, DS1990A silicon serial number\t\n",
                   "",
                   {"--search", "--read"},
                   BusProfile{.celsius = {{code("28EE94F7271601"), 23.0625}}}},
        SearchCase{"ZerosEndBeforeTheSample",
                   {code("28EE94F7271601")},
                   {},
                   1,
                   "",
                   "Tessik: A device answered the reset, but none of its 0 bits lasted to the "
                   "sample point at 22 µs.\n",
                   {"--search"},
                   BusProfile{.zeroHoldUs = {{code("28EE94F7271601"), 16}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellMode, PortOptionTakesBothForms) {
  startBus({code("28EE94F7271601")});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--port", terminal(), "--search"},
        std::vector<std::string>{"--search", "--port=" + terminal()}}) {
    const Ended ended = runToEnd(args);
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_EQ(ended.out, "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\n");
  }
}

// Another program's live lock: the port is refused before it is opened, and the lock stays.
TEST_F(ShellMode, PortInUseExitsThreeWithTheWordsOfTheWindow) {
  startBus({code("28EE94F7271601")});
  char pid[16];
  std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
  std::ofstream(lockFile()) << pid;
  for (const char* mode : {"--search", "--watch"}) {
    const Ended ended = runToEnd({mode});
    EXPECT_EQ(ended.exitCode, 3) << mode;
    EXPECT_EQ(ended.out, "") << mode;
    EXPECT_EQ(ended.err, "Tessik: " + terminal() +
                             ": Unable to open com port (win error code: 16): "
                             "Device or resource busy\n")
        << mode;
  }
  EXPECT_EQ(readFile(lockFile()), pid);
  EXPECT_TRUE(simulator_->records().empty()) << "bytes reached the port in use";
  expectSettingsUntouched();
}

struct NoTerminalCase {
  const char* name;
  const char* entry;  // in the test's folder
  const char* reason;
};

class NoTerminal : public ShellMode, public ::testing::WithParamInterface<NoTerminalCase> {};

TEST_P(NoTerminal, ExitsThreeSayingWhy) {
  const NoTerminalCase& c = GetParam();
  startBus({code("28EE94F7271601")});
  fs::create_directory(folder_ / "folder");
  std::ofstream(folder_ / "plain") << "not a terminal\n";
  const std::string path = (folder_ / c.entry).string();
  for (const char* mode : {"--search", "--watch"}) {
    const Ended ended = runToEnd({mode, "--port", path});
    EXPECT_EQ(ended.exitCode, 3) << mode;
    EXPECT_EQ(ended.out, "") << mode;
    EXPECT_EQ(ended.err, "Tessik: " + path + ": " + c.reason + "\n") << mode;
  }
  expectSettingsUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Port, NoTerminal,
    ::testing::Values(NoTerminalCase{"PlainFile", "plain", "not a terminal"},
                      NoTerminalCase{"Folder", "folder", "a folder, not a terminal"},
                      NoTerminalCase{"Nothing", "missing",
                                     "no such terminal (No such file or directory)"}),
    [](const auto& info) { return std::string(info.param.name); });

class Watch : public ShellMode, public ::testing::WithParamInterface<int> {};

// An arrival, a departure two searches after the device went, then the signal: exit 0,
// with the port closed and its lock file gone.
TEST_P(Watch, PrintsArrivalsAndDeparturesUntilTheSignal) {
  startBus({code("28EE94F7271601")});
  const auto run = start({"--watch"});
  const std::string logTail = "  28EE94F72716018D  DS18B20 programmable-resolution thermometer\n";
  const std::regex arrived("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  arrived" + logTail);
  const std::regex arrivedAndLeft(
      "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  arrived" + logTail +
      "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  left" + logTail);
  auto lines = [](int count) {
    return [count](const std::string& out) {
      return std::count(out.begin(), out.end(), '\n') >= count;
    };
  };

  ASSERT_TRUE(run->waitForOutput(lines(1), 30s)) << run->err();
  EXPECT_TRUE(std::regex_match(run->out(), arrived)) << run->out();
  EXPECT_NE(readFile(lockFile()).find(std::to_string(run->pid())), std::string::npos)
      << "no lock file of the program's";

  simulator_->setDevices({});
  ASSERT_TRUE(run->waitForOutput(lines(2), 30s)) << run->err();
  EXPECT_TRUE(std::regex_match(run->out(), arrivedAndLeft)) << run->out();

  run->signal(GetParam());
  const std::optional<int> status = run->waitForEnd(30s);
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0) << run->err();
  EXPECT_EQ(run->err(), "");
  EXPECT_FALSE(fs::exists(lockFile()));
  expectSettingsUntouched();
}

// The chunks the adapter read at 115200 bit/s after each reset: a verification pass is
// one write (which the simulator may read in two pieces), a pass of the walk one a bit.
std::vector<size_t> piecesAfterEachReset(const AdapterSimulator& simulator) {
  std::vector<size_t> pieces;
  for (const ExchangeRecord& record : simulator.records()) {
    if (record.rate == 9600) pieces.push_back(0);
    else if (!pieces.empty()) ++pieces.back();
  }
  return pieces;
}

bool allVerifications(const std::vector<size_t>& pieces) {
  return !pieces.empty() && std::all_of(pieces.begin(), pieces.end(), [](size_t n) { return n <= 2; });
}

// The first search of a run verifies the devices the run before found on the port; the
// list is kept in the user's cache folder. A changed bus lists as a full search lists
// it, and --full walks the bus whatever the list says.
TEST_F(ShellMode, SearchStartsFromTheDevicesLastFoundOnThePort) {
  const std::vector<RomCode> three{code("28EE94F7271601"), code("01AABBCCDDEEFF"), code("10A1B2C3D4E5F6")};
  startBus(three);
  const Ended first = runToEnd({"--search"});
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_FALSE(allVerifications(piecesAfterEachReset(*simulator_))) << "nothing kept yet: the walk";
  EXPECT_EQ(readFile(lastSeenFile()), "tessik-reader known bus 1\nport " + terminal() +
                                          "\n10A1B2C3D4E5F649\n28EE94F72716018D\n01AABBCCDDEEFF2F\n");

  simulator_->clearRecords();
  const Ended again = runToEnd({"--search"});
  EXPECT_EQ(again.out, first.out);
  EXPECT_EQ(again.err, "");
  const std::vector<size_t> pieces = piecesAfterEachReset(*simulator_);
  EXPECT_EQ(pieces.size(), 3u);
  EXPECT_TRUE(allVerifications(pieces)) << "two round trips a device";

  simulator_->clearRecords();
  EXPECT_EQ(runToEnd({"--search", "--full"}).out, first.out);
  EXPECT_FALSE(allVerifications(piecesAfterEachReset(*simulator_))) << "--full walks the bus";

  // One gone, one new that shares the first 48 bits with a listed one.
  simulator_->setDevices({three[0], three[2], code("28EE94F7271602")});
  const Ended changed = runToEnd({"--search"});
  EXPECT_EQ(changed.out, runToEnd({"--search", "--full"}).out);
  EXPECT_EQ(changed.out,
            "10A1B2C3D4E5F649\tcorrect\tDS18S20, DS1920 high-precision thermometer\n"
            "28EE94F72716026F\tcorrect\tDS18B20 programmable-resolution thermometer\n"
            "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\n");
  simulator_->setDevices({});
  EXPECT_EQ(runToEnd({"--search"}).exitCode, 1);
  EXPECT_EQ(readFile(lastSeenFile()), "tessik-reader known bus 1\nport " + terminal() + "\n");
  expectSettingsUntouched();
}

// A list that cannot be used is passed over in silence but for a debug line.
TEST_F(ShellMode, ABadListIsPassedOverWithOnlyADebugLine) {
  startBus({code("28EE94F7271601")});
  fs::create_directories(lastSeenFile().parent_path());
  std::ofstream(lastSeenFile()) << "tessik-reader known bus 1\nport " << terminal() << "\n28EE94F727\n";
  const Ended quiet = runToEnd({"--search"});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out, "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\n");
  EXPECT_EQ(quiet.err, "");

  std::ofstream(lastSeenFile()) << "tessik-reader known bus 1\nport /dev/ttyUSB7\n28EE94F72716018D\n";
  const Ended told = runToEnd({"--search"}, {}, {"QT_LOGGING_RULES=tessik.cache.debug=true"});
  EXPECT_EQ(told.out, quiet.out);
  EXPECT_EQ(told.err, "tessik.cache: " + lastSeenFile().string() + ": ignored: kept for another port\n");
}

// The watch's first search verifies the devices the run before found.
TEST_F(ShellMode, WatchStartsFromTheDevicesLastFoundOnThePort) {
  startBus({code("28EE94F7271601"), code("01AABBCCDDEEFF")});
  ASSERT_EQ(runToEnd({"--search"}).exitCode, 0);
  simulator_->clearRecords();
  const auto run = start({"--watch"});
  ASSERT_TRUE(run->waitForOutput([](const std::string& out) { return std::count(out.begin(), out.end(), '\n') >= 2; },
                                 30s))
      << run->err();
  run->signal(SIGTERM);
  ASSERT_TRUE(run->waitForEnd(30s).has_value());
  std::vector<size_t> pieces = piecesAfterEachReset(*simulator_);
  ASSERT_GE(pieces.size(), 2u);
  pieces.pop_back();  // may have been cut short
  EXPECT_TRUE(allVerifications(pieces));
}

// A device touched to the reader is told as soon as the search finds it, and once: not
// again when the search ends.
TEST_F(ShellMode, WatchTellsEachArrivalAndDepartureOnce) {
  const RomCode thermometer = code("28EE94F7271601");
  startBus({thermometer});
  const auto run = start({"--watch"});
  const auto count = [&](const std::string& part) {
    const std::string& out = run->out();
    size_t n = 0;
    for (size_t at = out.find(part); at != std::string::npos; at = out.find(part, at + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(run->waitForOutput([&](const std::string&) { return count("  arrived  28EE94F72716018D") == 1; }, 30s));
  simulator_->setDevices({thermometer, code("01AABBCCDDEEFF")});
  ASSERT_TRUE(run->waitForOutput([&](const std::string&) { return count("  arrived  01AABBCCDDEEFF2F") == 1; }, 30s));
  simulator_->setDevices({thermometer});
  ASSERT_TRUE(run->waitForOutput([&](const std::string&) { return count("  left  01AABBCCDDEEFF2F") == 1; }, 30s));
  run->signal(SIGTERM);
  ASSERT_TRUE(run->waitForEnd(30s).has_value());
  EXPECT_EQ(count("  arrived  "), 2u) << run->out();
  EXPECT_EQ(count("  left  "), 1u) << run->out();
}

// Once the first search has listed the bus, each of the watch's searches is a reset
// and one write of the command and all 64 bits for each device it knows.
TEST_F(ShellMode, WatchVerifiesTheDevicesItKnows) {
  startBus({code("28EE94F7271601"), code("01AABBCCDDEEFF")});
  const auto run = start({"--watch"});
  ASSERT_TRUE(run->waitForOutput([](const std::string& out) { return std::count(out.begin(), out.end(), '\n') >= 2; },
                                 30s))
      << run->err();
  simulator_->clearRecords();
  ASSERT_TRUE(simulator_->waitForRecords(12, 30s));
  run->signal(SIGTERM);
  ASSERT_TRUE(run->waitForEnd(30s).has_value());
  // From the first reset on that the clearing did not cut, each pass: its reset, then
  // its write (which the simulator may read in two pieces), not a round trip a bit.
  std::vector<std::pair<int, size_t>> passes;  // pieces and bytes after each reset
  for (const ExchangeRecord& record : simulator_->records()) {
    if (record.rate == 9600) passes.push_back({0, 0});
    else if (!passes.empty()) passes.back() = {passes.back().first + 1, passes.back().second + record.received.size()};
  }
  if (!passes.empty()) passes.pop_back();  // may still have been on its way
  ASSERT_GE(passes.size(), 4u);
  for (const auto& [pieces, bytes] : passes) {
    EXPECT_LE(pieces, 2);
    EXPECT_EQ(bytes, 8u + 64 * 3);
  }
}

// A reading when the watch starts and one a second later, each a log line; a new
// temperature shows in the next.
TEST_F(ShellMode, WatchLogsReadingsAtTheInterval) {
  const RomCode thermometer = code("28EE94F7271601");
  startBus({thermometer}, {}, BusProfile{.celsius = {{thermometer, 23.0625}}});
  const auto run = start({"--watch", "--read-every", "1"});
  const std::string first = "  reading  28EE94F72716018D  DS18B20 programmable-resolution "
                            "thermometer  23.0625 °C\n";
  const std::string changed = "  reading  28EE94F72716018D  DS18B20 programmable-resolution "
                              "thermometer  -0.5000 °C\n";
  ASSERT_TRUE(run->waitForOutput(
      [&](const std::string& out) { return out.find(first) != std::string::npos; }, 30s))
      << run->out() << run->err();
  EXPECT_NE(run->out().find("  arrived  28EE94F72716018D"), std::string::npos) << run->out();
  simulator_->setProfile(BusProfile{.celsius = {{thermometer, -0.5}}});
  ASSERT_TRUE(run->waitForOutput(
      [&](const std::string& out) { return out.find(changed) != std::string::npos; }, 30s))
      << run->out() << run->err();

  run->signal(SIGTERM);
  const std::optional<int> status = run->waitForEnd(30s);
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0) << run->err();
  EXPECT_EQ(run->err(), "");
  expectSettingsUntouched();
}

// `--watch | head -1`: the next line finds no reader, and the watch ends the normal way.
TEST_F(ShellMode, WatchEndsWhenNobodyReadsItsLines) {
  startBus({code("28EE94F7271601")});
  const auto run = start({"--watch"});
  ASSERT_TRUE(run->waitForOutput([](const std::string& out) { return !out.empty(); }, 30s))
      << run->err();
  run->closeOutput();
  simulator_->setDevices({});  // the departure is the next line
  const std::optional<int> status = run->waitForEnd(30s);
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0) << run->err();
  EXPECT_FALSE(fs::exists(lockFile()));
}

// An adapter unplugged during the watch ends it with 3, the port released.
TEST_F(ShellMode, WatchEndsWithThreeWhenTheAdapterVanishes) {
  FaultModes vanishing;
  vanishing.vanishAfterBytes = 1000;  // a few searches of one device
  startBus({code("28EE94F7271601")}, vanishing);
  const auto run = start({"--watch"});
  const std::optional<int> status = run->waitForEnd(30s);
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  EXPECT_NE(run->out().find("  arrived  28EE94F72716018D  "), std::string::npos) << run->out();
  EXPECT_EQ(run->err().rfind("Tessik: " + terminal() + ": ", 0), 0u) << run->err();
  EXPECT_EQ(std::count(run->err().begin(), run->err().end(), '\n'), 1) << run->err();
  EXPECT_FALSE(fs::exists(lockFile()));
}

// Closed standard streams (`>&-`) get /dev/null before the port is opened: the port never
// takes their numbers, and only the search's own bytes reach the adapter.
TEST_F(ShellMode, ClosedStandardStreamsSendNothingOntoTheBus) {
  const RomCode thermometer = code("28EE94F7271601");
  startBus({thermometer});
  EXPECT_EQ(runToEnd({"--search"}, {STDOUT_FILENO}).exitCode, 0);
  const size_t onePass = 1 + 8 + 2 + 63 * 3 + 1;  // the reset, the command, 64 bits
  EXPECT_EQ(wireBytes().size(), onePass);
  EXPECT_EQ(bytesAt(9600), "\xF0");

  startBus({});
  fs::remove_all(cacheFolder());  // the list the bus before may have left for this terminal
  EXPECT_EQ(runToEnd({"--search"}, {STDOUT_FILENO, STDERR_FILENO}).exitCode, 1);
  EXPECT_EQ(wireBytes(), "\xF0") << "the message went onto the bus";

  startBus({thermometer});
  const auto watch = start({"--watch"}, {STDOUT_FILENO});
  ASSERT_TRUE(waitForWire("\xF0")) << "no search";
  simulator_->setDevices({});  // a departure to print
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (bytesAt(9600).size() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  watch->signal(SIGTERM);
  const std::optional<int> status = watch->waitForEnd(30s);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  const std::string resets = bytesAt(9600);
  EXPECT_EQ(resets, std::string(resets.size(), '\xF0')) << "text at 9600 bit/s";
  EXPECT_FALSE(fs::exists(lockFile()));
}

// The adapter vanishes during the conversion wait: the devices found are listed without
// readings and the failure is said once.
TEST_F(ShellMode, SearchReadListsTheDevicesWhenTheAdapterGoesDuringTheRead) {
  FaultModes vanishing;
  // The search (201 bytes), power supply (1 + 81) and scratchpad (1 + 152) reads, and
  // the Convert T after its reset (1 + 16): the next reset finds no adapter.
  vanishing.vanishAfterBytes = 201 + 82 + 153 + 17;
  startBus({code("28EE94F7271601")}, vanishing);
  const Ended ended = runToEnd({"--search", "--read"});
  EXPECT_EQ(ended.exitCode, 3);
  EXPECT_EQ(ended.out, "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\t\n");
  EXPECT_EQ(ended.err, "Tessik: " + terminal() + ": The adapter is gone: Input/output error\n");
  EXPECT_FALSE(fs::exists(lockFile()));
}

// A signal during the conversion wait ends the search with 128 + its number; the
// thermometer's reading says it was stopped.
class SearchOnSignal : public ShellMode, public ::testing::WithParamInterface<int> {};

TEST_P(SearchOnSignal, EndsWithTheSignalsStatusAndSaysTheReadStopped) {
  startBus({code("28EE94F7271601"), code("01AABBCCDDEEFF")});
  const auto run = start({"--search", "--read"});
  ASSERT_TRUE(waitForWire(slotBytes(0xCC) + slotBytes(0x44))) << "no conversion";
  run->signal(GetParam());
  const std::optional<int> status = run->waitForEnd(30s);
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 128 + GetParam());
  EXPECT_EQ(run->out(),
            "28EE94F72716018D\tcorrect\tDS18B20 programmable-resolution thermometer\tstopped\n"
            "01AABBCCDDEEFF2F\tcorrect\tDS2401, DS1990A silicon serial number\t\n");
  EXPECT_FALSE(fs::exists(lockFile()));
  expectSettingsUntouched();
}

INSTANTIATE_TEST_SUITE_P(Signals, SearchOnSignal, ::testing::Values(SIGHUP, SIGINT, SIGTERM),
                         [](const auto& info) { return "SIG" + std::string(sigabbrev_np(info.param)); });

// A device whose 0s end before the sample point is told once, not at every search.
TEST_F(ShellMode, WatchSaysOnceThatTheZerosEndBeforeTheSample) {
  const RomCode quick = code("28EE94F7271601");
  startBus({quick}, {}, BusProfile{.zeroHoldUs = {{quick, 16}}});
  const auto run = start({"--watch"});
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (bytesAt(9600).size() < 8 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);  // four searches of two passes each
  run->signal(SIGTERM);
  const std::optional<int> status = run->waitForEnd(30s);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(run->out(), "");
  EXPECT_EQ(run->err(), "Tessik: A device answered the reset, but none of its 0 bits lasted to "
                        "the sample point at 22 µs.\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, Watch, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return "SIG" + std::string(sigabbrev_np(info.param)); });

}  // namespace

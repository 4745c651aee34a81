// --dump, --write, and --get/--set of the switches, the counter and the battery monitor
// through the built program, against the simulated adapter.

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "ShellMode.h"

namespace {

using namespace shell_test;

// Runs the built program's --dump, --write, --get, --set and --search --read against the simulated
// adapter and compares exit code, standard output and standard error exactly. Each test first
// fills a BusProfile, calls startBus, then launches one fresh process per runToEnd, so a later
// --dump or --get reads back what an earlier run left in the simulator. Wire checks look for the
// patterns commandTo builds among the bytes received at rate 115200, so a command counts only when
// it follows a Match ROM to that device. Exit codes seen here: 0 done, 1 device absent, 2 refused,
// 3 output failed, 4 write not taken, 130 after SIGINT.
const RomCode kEeprom = code("2D4F1E7A010000");
const RomCode kEprom = code("0972C41A000000");
// The same device as kEeprom, written as its first byte, a dot, then the other six bytes.
const std::string kEepromArg = "2D.4F1E7A010000";

// Byte i is first + 7 * i, wrapped to eight bits, so pattern(3, 0x20) is 0x20, 0x27, 0x2E; since 7
// and 256 share no factor, no value repeats within 256 bytes and a shifted or misplaced write
// shows in a comparison.
std::vector<uint8_t> pattern(size_t length, uint8_t first) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7);
  return bytes;
}

// Turns bytes into a std::string so they compare directly with a captured standard output.
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Match ROM with the code, then the command, as write slots.
std::string commandTo(const RomCode& rom, uint8_t command) {
  // Each byte becomes eight one-byte slots through slotBytes, so the 0x55, every ROM byte and the
  // command each take eight bytes of the result.
  std::string bytes = slotBytes(0x55);
  for (const uint8_t byte : rom) bytes += slotBytes(byte);
  return bytes + slotBytes(command);
}

// The search resumes at at + 1, so overlapping matches are counted too; an empty haystack gives 0.
size_t count(const std::string& haystack, const std::string& needle) {
  size_t found = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++found;
  return found;
}

// "2D4F1E7A010000" and its CRC, as the program names a device.
std::string hex(const RomCode& rom) {
  // Two uppercase digits per byte, high nibble first: the byte 0x2D gives "2D".
  static const char digits[] = "0123456789ABCDEF";
  std::string result;
  for (const uint8_t byte : rom) result += {digits[byte >> 4], digits[byte & 15]};
  return result;
}

class ShellFamilies : public ShellMode {
 protected:
  // Every call overwrites the same data.bin, so a returned path holds only the latest bytes; the
  // temporary stream is closed at the end of the statement, so the file is complete before any run
  // reads it.
  std::string dataFile(const std::vector<uint8_t>& bytes) const {
    const fs::path path = folder_ / "data.bin";
    std::ofstream(path, std::ios::binary) << text(bytes);
    return path.string();
  }
  // How many Write Scratchpads (0x0F) went to the EEPROM since the bus started.
  size_t scratchpadWrites() const { return count(bytesAt(115200), commandTo(kEeprom, 0x0F)); }
  // True once any Write Scratchpad to the EEPROM is among the received bytes, whichever run sent
  // it.
  bool scratchpadWritten() const { return scratchpadWrites() > 0; }
};

// One write to the 128-byte memory of kEeprom: offset and length in bytes, the expected exit code
// and message, and whether the data must be there afterwards; an empty profile is a device with no
// faults.
struct WriteCase {
  const char* name;
  size_t offset;
  size_t length;
  int exitCode;
  const char* err;  // after the code and ": "
  bool written;     // the memory then holds the new bytes
  BusProfile profile = {};
};

class MemoryWrite : public ShellFamilies, public ::testing::WithParamInterface<WriteCase> {};

// The memory starts as pattern(128, 0x20) and pattern(length, 0x81) is written, so any byte the
// write touches differs from the starting contents and the dump shows exactly what changed.
TEST_P(MemoryWrite, WritesOnlyWhatItMayAndSaysSo) {
  const WriteCase& c = GetParam();
  BusProfile profile = c.profile;
  const std::vector<uint8_t> before = pattern(128, 0x20);
  profile.memory[kEeprom] = before;
  startBus({kEeprom}, {}, profile);
  const std::vector<uint8_t> data = pattern(c.length, 0x81);
  // The offset in either form.
  const std::string offset = c.offset == 8 ? "0x08" : std::to_string(c.offset);
  const Ended written = runToEnd({"--write", kEepromArg, offset, dataFile(data)});
  EXPECT_EQ(written.exitCode, c.exitCode);
  EXPECT_EQ(written.out, "");
  // An empty expected message means an empty standard error; any other gets the "Tessik: " prefix
  // and the device's 16-digit code.
  EXPECT_EQ(written.err, std::string(*c.err ? "Tessik: " + hex(kEeprom) + ": " : "") + c.err);
  if (c.exitCode == 2) {
    EXPECT_FALSE(scratchpadWritten()) << "a refused write reached the scratchpad";
  }

  const Ended dump = runToEnd({"--dump", kEepromArg});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  std::vector<uint8_t> expected = before;
  // Unaligned, for example, replaces bytes 3 to 9 of the starting contents with the seven new
  // bytes; a case that writes nothing expects the dump unchanged.
  if (c.written) std::copy(data.begin(), data.end(), expected.begin() + static_cast<long>(c.offset));
  EXPECT_EQ(dump.out, text(expected));
  // A write must leave Tessik.INI unchanged in content and modification time.
  expectSettingsUntouched();
}

// PastTheEnd asks for bytes 120 to 128, one past the last; ProtectedPage's bytes 60 to 67 end in
// page 2 and EpromModePage's 32 to 39 lie in page 1, both matching 32-byte pages; AcrossPages' 28
// to 35 span pages 0 and 1. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Shell, MemoryWrite,
    ::testing::Values(
        WriteCase{"Aligned", 8, 16, 0, "", true},
        WriteCase{"Unaligned", 3, 7, 0, "", true},
        WriteCase{"AcrossPages", 28, 8, 0, "", true},
        WriteCase{"PastTheEnd", 120, 9, 2,
                  "The write of 9 bytes at offset 120 goes past the end of the 128-byte memory.\n", false},
        WriteCase{"ProtectedPage", 60, 8, 2, "Page 2 is write-protected: nothing was written.\n", false,
                  BusProfile{.protectedPages = {{kEeprom, {2}}}}},
        WriteCase{"EpromModePage", 32, 8, 2,
                  "Page 1 is in EPROM mode, where bits can only be cleared, and the write would set some: "
                  "nothing was written.\n",
                  false, BusProfile{.epromPages = {{kEeprom, {1}}}}},
        WriteCase{"Dropped", 0, 8, 4,
                  "The device did not take the write: the memory reads back differently.\n", false,
                  BusProfile{.dropsWrites = {kEeprom}}}),
    [](const auto& info) { return std::string(info.param.name); });

// What --dump and --write cannot read, write or find is said, never a silent 0 or a crash.
TEST_F(ShellFamilies, MemoryModesSayWhatTheyCannotDo) {
  // A ROM never given to startBus, so every run that names it must report the device absent.
  const RomCode absent = code("2D010203040506");
  startBus({kEeprom});
  const fs::path empty = folder_ / "empty.bin";
  // Creates an empty file of zero bytes.
  std::ofstream{empty};
  const std::string device = hex(kEeprom) + ": ";
  // outputFile sends standard output to that path, where /dev/full fails every write with "No
  // space left on device"; closed lists descriptors passed to ProgramLaunch as closed, here
  // standard output.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
    std::string outputFile = {};
    std::vector<int> closed = {};
  } cases[] = {
      {"a memory not on the bus", {"--dump", "2D.010203040506"}, 1,
       "Tessik: " + hex(absent) + ": the device is not on the bus\n"},
      {"a full disk", {"--dump", kEepromArg}, 3, "Tessik: cannot write the output: No space left on device\n",
       "/dev/full"},
      {"a closed output", {"--dump", kEepromArg}, 3, "Tessik: cannot write the output: standard output is closed\n",
       "", {STDOUT_FILENO}},
      {"a folder", {"--write", kEepromArg, "0", folder_.string()}, 2, "Tessik: " + folder_.string() + ": Is a directory\n"},
      {"an endless file", {"--write", kEepromArg, "0", "/dev/zero"}, 2,
       "Tessik: " + device + "/dev/zero holds more than the 128-byte memory\n"},
      {"an empty file", {"--write", kEepromArg, "0", empty.string()}, 2,
       "Tessik: " + empty.string() + ": nothing to write (the file is empty)\n"},
      {"a write to a memory not on the bus", {"--write", "2D.010203040506", "0", dataFile({1, 2, 3})}, 1,
       "Tessik: " + hex(absent) + ": the device is not on the bus\nTessik: " + hex(absent) +
           ": nothing was written\n"},
  };
  // No case may print anything on standard output, not even a partial dump.
  for (const auto& c : cases) {
    const Ended ended = runToEnd(c.args, c.closed, {}, c.outputFile);
    EXPECT_EQ(ended.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(ended.out, "") << c.what;
    EXPECT_EQ(ended.err, c.err) << c.what;
  }
  // Checked once after all cases: no run, the write to an absent device included, sent a Write
  // Scratchpad to the EEPROM.
  EXPECT_FALSE(scratchpadWritten());
}

// Noise on the Write Scratchpad's CRC16 costs the row one more try, not the write.
TEST_F(ShellFamilies, AWriteTriesARowOnceMoreAfterABrokenAnswer) {
  FaultModes noise;
  // Read slots before it: the verification pass (128), the four protection bytes (32).
  noise.flipReadSlot = 128 + 32;
  startBus({kEeprom}, noise);
  const std::vector<uint8_t> data = pattern(8, 0x90);
  const Ended written = runToEnd({"--write", kEepromArg, "8", dataFile(data)});
  EXPECT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(written.err, "");
  // Eight bytes at offset 8 stay in one row, so a single Write Scratchpad would do; exactly two
  // show that the flip broke the first answer and the row was sent once more.
  EXPECT_EQ(scratchpadWrites(), 2u) << "the noise did not land on the CRC16";
  const Ended dump = runToEnd({"--dump", kEepromArg});
  EXPECT_EQ(dump.out.substr(8, 8), text(data));
}

// A signal part-way through a write says how much of it the device holds, and that much is
// there: whole rows from the offset on.
TEST_F(ShellFamilies, AStoppedWriteSaysWhatItWrote) {
  // A 512-byte memory, all zeros, written in full with pattern(512, 0x11) so a stopped write
  // leaves a clear edge between new bytes and zeros.
  const RomCode ds2433 = code("23C1B2A3000000");
  BusProfile profile;
  const std::vector<uint8_t> before(512, 0x00);
  profile.memory[ds2433] = before;
  startBus({ds2433}, {}, profile);
  const std::vector<uint8_t> data = pattern(512, 0x11);
  // start returns while the program runs, so the test can interrupt it mid-write.
  const auto run = start({"--write", "23.C1B2A3000000", "0", dataFile(data)});
  // The 0x55 command to the DS2433 after its Match ROM; the test waits until three of these are on
  // the wire before stopping the run.
  const std::string copy = commandTo(ds2433, 0x55);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Polls every 2 ms for up to 30 s; if the deadline passes the signal still goes and the checks
  // below fail.
  while (count(bytesAt(115200), copy) < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(2ms);
  run->signal(SIGINT);
  const std::optional<int> status = run->waitForEnd(30s);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 130);
  // The first group is the byte count, the second the last offset written, both decimal.
  const std::regex said("Tessik: " + hex(ds2433) + ": stopped\nTessik: " + hex(ds2433) +
                        ": ([0-9]+) of the 512 bytes were written, at offsets 0 to ([0-9]+)\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run->err(), match, said)) << run->err();
  // With 96 bytes written, say, the last offset must be 95, 96 is a multiple of 32, at least the
  // three rows seen on the wire and under 512.
  const size_t written = std::stoul(match[1]);
  EXPECT_EQ(std::stoul(match[2]), written - 1);
  EXPECT_EQ(written % 32, 0u) << "whole rows";
  EXPECT_GE(written, 3 * 32u);
  EXPECT_LT(written, 512u);
  const Ended dump = runToEnd({"--dump", "23.C1B2A3000000"});
  std::vector<uint8_t> expected = before;
  // Only the reported bytes are new and every byte after them is still zero, so the message
  // matches the memory.
  std::copy(data.begin(), data.begin() + static_cast<long>(written), expected.begin());
  EXPECT_EQ(dump.out, text(expected));
}

TEST_F(ShellFamilies, EpromsAreReadButNeverProgrammed) {
  BusProfile profile;
  profile.memory[kEprom] = pattern(128, 0x01);
  startBus({kEprom}, {}, profile);
  const Ended dump = runToEnd({"--dump", "09.72C41A000000"});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.out, text(pattern(128, 0x01)));
  // Counting the simulator's records before the refused write shows that it put nothing at all on
  // the wire.
  const size_t before = simulator_->records().size();
  const Ended written = runToEnd({"--write", "09.72C41A000000", "0", dataFile({0x00})});
  EXPECT_EQ(written.exitCode, 2);
  EXPECT_NE(written.err.find("cannot be programmed through a passive adapter"), std::string::npos) << written.err;
  EXPECT_EQ(simulator_->records().size(), before);
}

TEST_F(ShellFamilies, MemoryIsHexInJson) {
  BusProfile profile;
  // Six bytes are preset; the expected JSON shows every byte past them reading as FF.
  profile.memory[kEeprom] = {0x54, 0x65, 0x73, 0x73, 0x69, 0x6B};
  startBus({kEeprom}, {}, profile);
  const Ended got = runToEnd({"--get", kEepromArg, "memory", "--json"});
  ASSERT_EQ(got.exitCode, 0) << got.err;
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(got.out)).object();
  EXPECT_EQ(object["code"].toString().toStdString(), hex(kEeprom));
  // 12 digits for the six bytes plus 2 * 122 = 244 'F' digits make the 256 digits of 128 bytes.
  EXPECT_EQ(object["memory"].toString().toStdString(), "54657373696B" + std::string(2 * (128 - 6), 'F'));
}

TEST_F(ShellFamilies, SwitchesAreSetAndReadBack) {
  const RomCode ds2413 = code("3A517C21000000");
  const RomCode ds2408 = code("296B020E000000");
  BusProfile profile;
  profile.inputs[ds2413] = 0xFD;  // B held low from outside
  startBus({ds2413, ds2408}, {}, profile);
  EXPECT_EQ(runToEnd({"--set", "3A.517C21000000", "PIO.A=1"}).exitCode, 0);
  // Values come one per line, in the order the properties were asked.
  const Ended pair = runToEnd({"--get", "3A.517C21000000", "PIO.A", "PIO.B", "sensed.A", "sensed.B"});
  EXPECT_EQ(pair.exitCode, 0) << pair.err;
  EXPECT_EQ(pair.out, "1\n0\n0\n0\n");

  const Ended set = runToEnd({"--set", "29.6B020E000000", "PIO.BYTE=0x05"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  const Ended eight = runToEnd({"--get", "29.6B020E000000", "PIO.BYTE", "sensed.BYTE", "latch.BYTE", "PIO.2"});
  // PIO.BYTE is 5; sensed.BYTE is 250, that is 255 - 5, the eight-bit complement of 5; PIO.2 is
  // bit 2 of 0b101, which is 1.
  EXPECT_EQ(eight.out, "5\n250\n5\n1\n");
  EXPECT_EQ(runToEnd({"--set", "29.6B020E000000", "latch.BYTE=0"}).exitCode, 0);
  EXPECT_EQ(runToEnd({"--get", "29.6B020E000000", "latch.BYTE"}).out, "0\n");

  // 256 is one above the largest byte, refused with exit 2 by a message that names no device.
  const Ended outOfRange = runToEnd({"--set", "29.6B020E000000", "PIO.BYTE=256"});
  EXPECT_EQ(outOfRange.exitCode, 2);
  EXPECT_EQ(outOfRange.err, "Tessik: PIO.BYTE is 0 to 255, not '256'\n");
}

// A DS2406 without PIO B: its B is an error for --get (exit 1) and refused by --set
// (exit 2), which then switches nothing.
TEST_F(ShellFamilies, AChannelTheSwitchLacksIsRefused) {
  const RomCode ds2406 = code("12A0B1C2000000");
  startBus({ds2406}, {}, BusProfile{.oneChannel = {ds2406}});
  const Ended got = runToEnd({"--get", "12.A0B1C2000000", "PIO.A", "PIO.B"});
  EXPECT_EQ(got.exitCode, 1);
  // The failed PIO.B prints an empty line, so each later value still sits on the line of its
  // position in the request.
  EXPECT_EQ(got.out, "0\n\n");
  EXPECT_EQ(got.err, "Tessik: " + hex(ds2406) + ": PIO.B: this switch has no channel B\n");
  // In JSON each property that failed has its reason, and the summary names them once.
  const Ended json = runToEnd({"--get", "12.A0B1C2000000", "PIO.A", "PIO.B", "sensed.B", "--json"});
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_EQ(object["PIO.A"], QJsonValue(0));
  // "errors" maps each failed property to its reason; "error" joins the names that share a reason
  // with ", " before that reason.
  const QJsonObject errors{{"PIO.B", "this switch has no channel B"}, {"sensed.B", "this switch has no channel B"}};
  EXPECT_EQ(object["errors"], QJsonValue(errors)) << json.out;
  EXPECT_EQ(object["error"], QJsonValue("PIO.B, sensed.B: this switch has no channel B")) << json.out;
  // Exit 2 refuses the whole request: PIO.A=1 is not applied either, as the next --get shows A
  // still 0.
  const Ended set = runToEnd({"--set", "12.A0B1C2000000", "PIO.A=1", "PIO.B=1"});
  EXPECT_EQ(set.exitCode, 2);
  EXPECT_EQ(set.err, "Tessik: " + hex(ds2406) + ": this switch has no channel B\n");
  EXPECT_EQ(runToEnd({"--get", "12.A0B1C2000000", "PIO.A"}).out, "0\n");
  EXPECT_EQ(runToEnd({"--search", "--read"}).out.find("B off"), std::string::npos);
}

TEST_F(ShellFamilies, ADroppedSwitchWriteIsExitFour) {
  const RomCode ds2413 = code("3A517C21000000");
  startBus({ds2413}, {}, BusProfile{.dropsWrites = {ds2413}});
  // A switch that ignores the write gives exit 4, and the message reports the state it reads back.
  const Ended set = runToEnd({"--set", "3A.517C21000000", "PIO.B=1"});
  EXPECT_EQ(set.exitCode, 4);
  EXPECT_EQ(set.err, "Tessik: " + hex(ds2413) +
                         ": The switch did not take the write: it reads A off (high), B off (high).\n");
}

TEST_F(ShellFamilies, CountersAndTheBatteryMonitorAreRead) {
  const RomCode counter = code("1D2A9F05000000");
  const RomCode monitor = code("26E1076C010000");
  BusProfile profile;
  profile.counters[counter] = {1234, 5};
  profile.celsius[monitor] = 21.5;
  profile.voltages[monitor] = {5.0, 2.35};
  startBus({counter, monitor}, {}, profile);
  EXPECT_EQ(runToEnd({"--get", "1D.2A9F05000000", "counter.A", "counter.B"}).out, "1234\n5\n");
  const Ended values = runToEnd({"--get", "26.E1076C010000", "temperature", "VDD", "VAD", "humidity"});
  EXPECT_EQ(values.exitCode, 0) << values.err;
  // 2.35 V of 5 V is 50 %RH at 25 °C; at 21.5 °C 50 / (1.0546 - 0.00216 * 21.5) %RH.
  EXPECT_EQ(values.out, "21.5\n5\n2.35\n49.6\n");
}

// 16 bits on 5.12 V: 2.5 V is 32000 steps of 5.12 / 65536 V, exactly.
TEST_F(ShellFamilies, TheAdConvertersInputsAreRead) {
  const RomCode converter = code("205A31C7000000");
  startBus({converter}, {}, BusProfile{.adInputs = {{converter, {2.5, 0, 5.12, 1.28}}}});
  const Ended values = runToEnd({"--get", "20.5A31C7000000", "volt.A", "volt.B", "volt.C", "volt.D"});
  EXPECT_EQ(values.exitCode, 0) << values.err;
  // 5.12 V is a full 65536 steps, one past the 16-bit maximum, so --get gives 65535 steps, 5.12 *
  // 65535 / 65536 = 5.11992, printed as 5.1199, while --search --read rounds it to 5.120 at three
  // decimals; 1.28 V is 16384 steps.
  EXPECT_EQ(values.out, "2.5\n0\n5.1199\n1.28\n");
  const Ended read = runToEnd({"--search", "--read"});
  EXPECT_NE(read.out.find("\tA 2.500 V, B 0.000 V, C 5.120 V, D 1.280 V\n"), std::string::npos) << read.out;
}

}  // namespace

namespace {

// --search --read gives each family with a value its reading, and --json its values by name.
TEST_F(ShellFamilies, SearchReadShowsEveryFamilysReading) {
  const RomCode counter = code("1D2A9F05000000");
  const RomCode ds2413 = code("3A517C21000000");
  BusProfile profile;
  profile.counters[counter] = {1234, 5};
  startBus({counter, ds2413}, {}, profile);
  const Ended text = runToEnd({"--search", "--read"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  // Each text line is tab-separated: code, CRC state, description, then the reading.
  EXPECT_NE(text.out.find(hex(counter) + "\tcorrect\tDS2423 4 kbit RAM with counters\tA 1234, B 5\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\tA off (high), B off (high)\n"), std::string::npos) << text.out;

  const Ended json = runToEnd({"--search", "--read", "--json"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  bool counted = false;
  // One JSON object per line; the empty piece after the last newline parses to an empty object
  // whose code matches no device and is skipped.
  for (const QByteArray& line : QByteArray::fromStdString(json.out).split('\n')) {
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (object["code"].toString().toStdString() != hex(counter)) continue;
    counted = true;
    // The counter must come as a JSON number, not a string.
    EXPECT_TRUE(object["counter.A"].isDouble());
    EXPECT_EQ(object["counter.A"].toInt(), 1234);
  }
  EXPECT_TRUE(counted) << json.out;
}

}  // namespace

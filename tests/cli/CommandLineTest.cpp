// The command line, through the built program: a copy in a temp folder with a
// Tessik.INI naming a pseudo-terminal, offscreen, where a window could open.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PseudoTerminal.h"
#include "SandboxedProgram.h"

namespace {

namespace fs = std::filesystem;

// finished stays false when the 15 s wait runs out; exitCode then stays -1 and out and err stay
// empty. exitCode is also -1 when the program ended without exiting normally, for example by a
// signal.
struct Outcome {
  bool finished = false;
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Each test gets its own temporary folder holding a copy of the built program, an empty lock
// folder and a Tessik.INI that names the pseudo-terminal. The destructor removes the whole folder,
// so no test sees another's files.
class InstalledCopy : public ::testing::Test {
protected:
  InstalledCopy() {
    std::string pattern = (fs::temp_directory_path() / "tessik-cli-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string passed by
    // data(). folder_ must be set here, before program(), lockFolder() and iniPath() build paths
    // from it.
    folder_ = mkdtemp(pattern.data());
    fs::copy_file(TESSIK_EXECUTABLE, program());
    fs::create_directory(lockFolder());
    // settings_ is already built at this point, because members are initialized before the
    // constructor body runs.
    std::ofstream(iniPath()) << settings_;
  }
  ~InstalledCopy() override { fs::remove_all(folder_); }

  std::string program() const { return (folder_ / "Tessik").string(); }
  std::string iniPath() const { return (folder_ / "Tessik.INI").string(); }
  // Reads the whole INI back as text, so a test can compare it byte for byte with what the
  // constructor wrote.
  std::string settingsNow() const {
    std::ifstream in(iniPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs the copy with the environment changed as given ("NAME=" removes NAME).
  Outcome run(const std::vector<std::string>& args,
              const std::vector<std::string>& environment) const {
    // The lock folder is passed along with the program.
    // WithoutArgumentsTheProgramStartsAndOpensThePort expects this folder to be empty again after
    // a clean exit.
    SandboxedProgram process({program(), args, environment, lockFolder()});
    Outcome outcome;
    // No value means the 15 s ran out. run then returns early with finished false and no output
    // read. Tests treat that as the program having stayed open, for example with a window.
    const std::optional<int> status = process.waitForEnd(std::chrono::seconds(15));
    outcome.finished = status.has_value();
    if (!outcome.finished) return outcome;
    // status is a wait status; only a normal exit yields a real code, such as 2 for a misuse.
    outcome.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    outcome.out = process.out();
    outcome.err = process.err();
    return outcome;
  }

  std::string lockFolder() const { return (folder_ / "lock").string(); }

  PseudoTerminal port_;
  // Declared after port_ on purpose: members are initialized in declaration order, so port_ exists
  // when slavePath() is called. The leading zero in 09600 marks the file, since a window that
  // saved its settings would write 9600.
  const std::string settings_ = "[Main]\nCOMPort=" + port_.slavePath() + "\nBaudrate=09600\n";
  fs::path folder_;
};

// name becomes the test's name through the lambda in INSTANTIATE_TEST_SUITE_P.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::string outStart;  // what standard output starts with; "" for nothing
  std::string err;       // standard error, exactly
};

class Arguments : public InstalledCopy, public ::testing::WithParamInterface<ArgumentCase> {};

// --help prints this to standard output, and misuse() appends it after the problem on standard
// error.
const std::string kUsage =
    "Usage: Tessik [--help | --version]\n"
    "       Tessik --search [--read] [--alarm | --family FF] [--full] [--json] [--units C|F|K] [--port PORT]\n"
    "       Tessik --watch [--read-every SECONDS] [--json] [--units C|F|K] [--port PORT]\n"
    "       Tessik --name DEVICE [TEXT]\n"
    "       Tessik --get DEVICE PROPERTY... [--json] [--units C|F|K] [--port PORT]\n"
    "       Tessik --set DEVICE PROPERTY=VALUE... [--units C|F|K] [--port PORT]\n"
    "       Tessik --dump DEVICE [--port PORT]\n"
    "       Tessik --write DEVICE OFFSET FILE [--port PORT]\n"
    "       Tessik --serve [--listen HOST:PORT] [--read-only] [--port PORT]\n";

// What is wrong comes first, then the usage.
std::string misuse(const std::string& problem) { return "Tessik: " + problem + "\n" + kUsage; }

// A window would stay open and, on closing, rewrite Baudrate=09600 as 9600.
TEST_P(Arguments, AnswerWithoutAWindow) {
  const ArgumentCase& c = GetParam();
  // Offscreen, a window needs no display. A case that wrongly opened one would therefore hang
  // until the timeout instead of failing for lack of a display.
  const Outcome outcome = run(c.args, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(outcome.finished) << "a window opened";
  EXPECT_EQ(outcome.exitCode, c.exitCode);
  // Compares only the start of the output. Version checks one line this way, and Help the full
  // usage text. If the output is shorter than outStart, substr returns it whole and the comparison
  // fails.
  EXPECT_EQ(outcome.out.substr(0, c.outStart.size()), c.outStart);
  // With an empty outStart the prefix check passes on any output, so this exact check is what
  // enforces silence on standard output.
  if (c.outStart.empty()) {
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(outcome.err, c.err);
  // An unchanged file shows that no run rewrote the settings.
  EXPECT_EQ(settingsNow(), settings_);
}

// Exit code 0 is for --help and --version, and 2 for every misuse. ListenHostNoAddress is the one
// error printed without the usage after it. WriteNegativeOffset shows that "-8" is taken as an
// option before it can be read as an offset.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        ArgumentCase{"Help", {"--help"}, 0, kUsage, ""},
        ArgumentCase{"Version", {"--version"}, 0, "Tessik Reader " TESSIK_VERSION "\n", ""},
        ArgumentCase{"UnknownOption", {"--bogus"}, 2, "", misuse("unknown option '--bogus'")},
        ArgumentCase{"PlainArgument", {"Tessik.INI"}, 2, "", misuse("unexpected argument 'Tessik.INI'")},
        ArgumentCase{"HelpWithMore", {"--help", "--version"}, 2, "", misuse("--help stands alone")},
        ArgumentCase{"QtOption", {"-platform", "offscreen"}, 2, "", misuse("unknown option '-platform'")},
        ArgumentCase{"EmptyArgument", {""}, 2, "", misuse("unexpected argument ''")},
        ArgumentCase{"BothModes", {"--search", "--watch"}, 2, "",
                     misuse("one mode at a time: --search, --watch, --name, --get, --set, --dump, --write or --serve")},
        ArgumentCase{"ModeTwice", {"--watch", "--port", "/dev/null", "--watch"}, 2, "",
                     misuse("one mode at a time: --search, --watch, --name, --get, --set, --dump, --write or --serve")},
        ArgumentCase{"ModeWithUnknownOption", {"--search", "--verbose"}, 2, "",
                     misuse("unknown option '--verbose'")},
        ArgumentCase{"ModeWithHelp", {"--help", "--search"}, 2, "", misuse("--help stands alone")},
        ArgumentCase{"PortWithoutMode", {"--port", "/dev/null"}, 2, "",
                     misuse("--port goes with --search, --watch, --get, --set, --dump, --write or --serve")},
        ArgumentCase{"ListenWithoutServe", {"--search", "--listen", "127.0.0.1:4304"}, 2, "",
                     misuse("--listen goes with --serve")},
        ArgumentCase{"ReadOnlyWithoutServe", {"--watch", "--read-only"}, 2, "", misuse("--read-only goes with --serve")},
        ArgumentCase{"ListenWithoutPort", {"--serve", "--listen", "127.0.0.1"}, 2, "",
                     misuse("--listen takes HOST:PORT, e.g. 127.0.0.1:4304 or [::]:4304")},
        ArgumentCase{"ListenIpv6WithoutBrackets", {"--serve", "--listen=::1:4304"}, 2, "",
                     misuse("--listen takes HOST:PORT, e.g. 127.0.0.1:4304 or [::]:4304")},
        ArgumentCase{"ListenPortTooHigh", {"--serve", "--listen", "0.0.0.0:65536"}, 2, "",
                     misuse("--listen takes HOST:PORT, e.g. 127.0.0.1:4304 or [::]:4304")},
        ArgumentCase{"ListenHostNoAddress", {"--serve", "--listen", "example.org:4304"}, 2, "",
                     "Tessik: --listen takes an address, not 'example.org:4304'\n"},
        ArgumentCase{"PortWithoutValue", {"--search", "--port"}, 2, "", misuse("--port needs a port")},
        ArgumentCase{"PortEmpty", {"--watch", "--port="}, 2, "", misuse("--port needs a port")},
        ArgumentCase{"PortTwice", {"--port=/dev/null", "--search", "--port", "/dev/null"}, 2, "",
                     misuse("--port is given twice")},
        ArgumentCase{"PortWithName", {"--name", "Boiler", "--port", "/dev/null"}, 2, "",
                     misuse("--name takes a device and a name, not '/dev/null'")},
        ArgumentCase{"ReadWithWatch", {"--watch", "--read"}, 2, "", misuse("--read goes with --search")},
        ArgumentCase{"ReadAlone", {"--read"}, 2, "", misuse("--read goes with --search")},
        ArgumentCase{"ReadTwice", {"--search", "--read", "--read"}, 2, "", misuse("--read is given twice")},
        ArgumentCase{"ReadEveryWithSearch", {"--search", "--read-every", "5"}, 2, "",
                     misuse("--read-every goes with --watch")},
        ArgumentCase{"ReadEveryZero", {"--watch", "--read-every=0"}, 2, "",
                     misuse("--read-every takes 1 to 3600 seconds")},
        ArgumentCase{"ReadEveryPastAnHour", {"--watch", "--read-every", "3601"}, 2, "",
                     misuse("--read-every takes 1 to 3600 seconds")},
        ArgumentCase{"ReadEveryWithUnit", {"--watch", "--read-every=5s"}, 2, "",
                     misuse("--read-every takes 1 to 3600 seconds")},
        ArgumentCase{"ReadEveryNegative", {"--watch", "--read-every", "-5"}, 2, "",
                     misuse("--read-every takes 1 to 3600 seconds")},
        ArgumentCase{"ReadEveryWithoutValue", {"--watch", "--read-every"}, 2, "",
                     misuse("--read-every takes 1 to 3600 seconds")},
        ArgumentCase{"AlarmWithWatch", {"--watch", "--alarm"}, 2, "", misuse("--alarm goes with --search")},
        ArgumentCase{"AlarmAndFamily", {"--search", "--alarm", "--family", "28"}, 2, "",
                     misuse("--alarm and --family cannot go together")},
        ArgumentCase{"FamilyNotHex", {"--search", "--family", "2G"}, 2, "",
                     misuse("--family takes a family code of two hex digits, e.g. 28")},
        ArgumentCase{"FamilyTooLong", {"--search", "--family=028"}, 2, "",
                     misuse("--family takes a family code of two hex digits, e.g. 28")},
        ArgumentCase{"FullWithWatch", {"--watch", "--full"}, 2, "", misuse("--full goes with --search")},
        ArgumentCase{"FullTwice", {"--search", "--full", "--full"}, 2, "", misuse("--full is given twice")},
        ArgumentCase{"JsonWithSet", {"--set", "28EE94F72716018D", "tempres=9", "--json"}, 2, "",
                     misuse("--json goes with --search, --watch or --get")},
        ArgumentCase{"SearchWithOperand", {"--search", "28"}, 2, "", misuse("unexpected argument '28'")},
        ArgumentCase{"NameWithoutDevice", {"--name"}, 2, "", misuse("--name needs a device")},
        ArgumentCase{"GetWithoutProperty", {"--get", "28EE94F72716018D"}, 2, "",
                     misuse("--get needs a device and at least one property")},
        ArgumentCase{"SetWithoutValue", {"--set", "28EE94F72716018D", "tempres"}, 2, "",
                     misuse("--set takes PROPERTY=VALUE, not 'tempres'")},
        ArgumentCase{"SetTwice", {"--set", "28EE94F72716018D", "tempres=9", "tempres=10"}, 2, "",
                     misuse("tempres is given twice")},
        ArgumentCase{"DumpWithoutDevice", {"--dump"}, 2, "", misuse("--dump needs a device")},
        ArgumentCase{"DumpTwoDevices", {"--dump", "2D01", "2D02"}, 2, "", misuse("unexpected argument '2D02'")},
        ArgumentCase{"WriteWithoutFile", {"--write", "2D01", "0"}, 2, "",
                     misuse("--write needs a device, an offset and a file")},
        ArgumentCase{"WriteOffsetNotANumber", {"--write", "2D01", "0x", "data.bin"}, 2, "",
                     misuse("--write takes the offset in decimal or as 0x hex, not '0x'")},
        ArgumentCase{"WriteNegativeOffset", {"--write", "2D01", "-8", "data.bin"}, 2, "",
                     misuse("unknown option '-8'")},
        ArgumentCase{"JsonWithDump", {"--dump", "2D01", "--json"}, 2, "",
                     misuse("--json goes with --search, --watch or --get")}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

// environment is applied after the three removals in the test, so a case can give a variable back.
// reason is text expected somewhere in the one-line error.
struct DisplayCase {
  const char* name;
  std::vector<std::string> environment;
  const char* reason;
};

class NoDisplay : public InstalledCopy, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(NoDisplay, SaysSoInOneLineAndExitsWithOne) {
  const DisplayCase& c = GetParam();
  // "NAME=" removes a variable, so these three leave the program no display to reach.
  std::vector<std::string> environment{"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="};
  // Appended after the removals, so that the Unreachable case can set DISPLAY and QT_QPA_PLATFORM
  // again.
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());
  const Outcome outcome = run({}, environment);
  ASSERT_TRUE(outcome.finished) << "a window opened";
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  // A find result of 0 means the error starts with this text, not just contains it.
  EXPECT_EQ(outcome.err.find("Tessik: no display to open the window on ("), 0u) << outcome.err;
  EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
  // Exactly one newline: the whole message is a single line.
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(settingsNow(), settings_);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, NoDisplay,
    ::testing::Values(DisplayCase{"Unset", {}, "DISPLAY is not set"},
                      DisplayCase{"Unreachable", {"DISPLAY=:4711", "QT_QPA_PLATFORM=xcb"}, ":4711"}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// Held back messages must not stop a normal start: offscreen, the program
// opens the port and puts it into raw mode. The terminal starts cooked and at
// another rate, so that only the program can have made it raw.
TEST_F(InstalledCopy, WithoutArgumentsTheProgramStartsAndOpensThePort) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
  const int terminal = open(port_.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios cooked{};
  ASSERT_EQ(tcgetattr(terminal, &cooked), 0);
  // Canonical mode, echo, signals, output processing and CR-to-NL are turned on, and the rate is
  // set to 38400 below. This way isRaw cannot already hold before the program runs.
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_oflag |= OPOST;
  cooked.c_iflag |= ICRNL;
  cfsetspeed(&cooked, B38400);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &cooked), 0);
  // Raw here means all those flags are off and the output rate is 9600, the rate Tessik.INI asks
  // for.
  const auto isRaw = [](const termios& settings) {
    return !(settings.c_lflag & (ICANON | ECHO | ISIG)) && !(settings.c_oflag & OPOST) &&
           !(settings.c_iflag & ICRNL) && cfgetospeed(&settings) == B9600;
  };
  termios before{};
  tcgetattr(terminal, &before);
  ASSERT_FALSE(isRaw(before)) << "the terminal did not take the cooked settings";

  SandboxedProgram process({program(), {}, {"QT_QPA_PLATFORM=offscreen"}, lockFolder()});
  bool raw = false;
  // Polls up to 600 times at 50 ms, about 30 s. It stops early once the port is raw or the program
  // has ended.
  for (int i = 0; i < 600 && !raw && process.running(); ++i) {
    termios settings{};
    tcgetattr(terminal, &settings);
    raw = isRaw(settings);
    if (!raw) usleep(50000);
  }
  close(terminal);
  EXPECT_TRUE(raw);
  // SIGTERM closes the window the normal way, so the port's lock file goes too.
  ASSERT_TRUE(process.signal(SIGTERM)) << "the program ended by itself";
  const std::optional<int> status = process.waitForEnd(std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << process.err();
  // An empty lock folder shows the program removed the lock it held on the port.
  EXPECT_TRUE(fs::is_empty(lockFolder()));
}

}  // namespace

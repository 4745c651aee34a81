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

struct Outcome {
  bool finished = false;
  int exitCode = -1;
  std::string out;
  std::string err;
};

class InstalledCopy : public ::testing::Test {
protected:
  InstalledCopy() {
    std::string pattern = (fs::temp_directory_path() / "tessik-cli-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    fs::copy_file(TESSIK_EXECUTABLE, program());
    fs::create_directory(lockFolder());
    std::ofstream(iniPath()) << settings_;
  }
  ~InstalledCopy() override { fs::remove_all(folder_); }

  std::string program() const { return (folder_ / "Tessik").string(); }
  std::string iniPath() const { return (folder_ / "Tessik.INI").string(); }
  std::string settingsNow() const {
    std::ifstream in(iniPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs the copy with the environment changed as given ("NAME=" removes NAME).
  Outcome run(const std::vector<std::string>& args,
              const std::vector<std::string>& environment) const {
    SandboxedProgram process({program(), args, environment, lockFolder()});
    Outcome outcome;
    const std::optional<int> status = process.waitForEnd(std::chrono::seconds(15));
    outcome.finished = status.has_value();
    if (!outcome.finished) return outcome;
    outcome.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    outcome.out = process.out();
    outcome.err = process.err();
    return outcome;
  }

  std::string lockFolder() const { return (folder_ / "lock").string(); }

  PseudoTerminal port_;
  const std::string settings_ = "[Main]\nCOMPort=" + port_.slavePath() + "\nBaudrate=09600\n";
  fs::path folder_;
};

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* outStart;  // what standard output starts with; "" for nothing
  const char* err;       // standard error, exactly
};

class Arguments : public InstalledCopy, public ::testing::WithParamInterface<ArgumentCase> {};

const char kUsage[] =
    "Usage: Tessik [--help | --version | --search [--read] [--port PORT]"
    " | --watch [--read-every SECONDS] [--port PORT]]\n";

// A window would stay open and, on closing, rewrite Baudrate=09600 as 9600.
TEST_P(Arguments, AnswerWithoutAWindow) {
  const ArgumentCase& c = GetParam();
  const Outcome outcome = run(c.args, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(outcome.finished) << "a window opened";
  EXPECT_EQ(outcome.exitCode, c.exitCode);
  EXPECT_EQ(outcome.out.substr(0, std::string(c.outStart).size()), c.outStart);
  if (*c.outStart == '\0') {
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(settingsNow(), settings_);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        ArgumentCase{"Help", {"--help"}, 0, kUsage, ""},
        ArgumentCase{"Version", {"--version"}, 0, "Tessik Reader " TESSIK_VERSION "\n", ""},
        ArgumentCase{"UnknownOption", {"--verbose"}, 2, "", kUsage},
        ArgumentCase{"PlainArgument", {"Tessik.INI"}, 2, "", kUsage},
        ArgumentCase{"HelpWithMore", {"--help", "--version"}, 2, "", kUsage},
        ArgumentCase{"QtOption", {"-platform", "offscreen"}, 2, "", kUsage},
        ArgumentCase{"EmptyArgument", {""}, 2, "", kUsage},
        ArgumentCase{"BothModes", {"--search", "--watch"}, 2, "", kUsage},
        ArgumentCase{"ModeTwice", {"--watch", "--port", "/dev/null", "--watch"}, 2, "", kUsage},
        ArgumentCase{"ModeWithUnknownOption", {"--search", "--verbose"}, 2, "", kUsage},
        ArgumentCase{"ModeWithHelp", {"--help", "--search"}, 2, "", kUsage},
        ArgumentCase{"PortWithoutMode", {"--port", "/dev/null"}, 2, "", kUsage},
        ArgumentCase{"PortWithoutValue", {"--search", "--port"}, 2, "", kUsage},
        ArgumentCase{"PortEmpty", {"--watch", "--port="}, 2, "", kUsage},
        ArgumentCase{"PortTwice", {"--port=/dev/null", "--search", "--port", "/dev/null"}, 2, "",
                     kUsage},
        ArgumentCase{"ReadWithWatch", {"--watch", "--read"}, 2, "", kUsage},
        ArgumentCase{"ReadAlone", {"--read"}, 2, "", kUsage},
        ArgumentCase{"ReadTwice", {"--search", "--read", "--read"}, 2, "", kUsage},
        ArgumentCase{"ReadEveryWithSearch", {"--search", "--read-every", "5"}, 2, "", kUsage},
        ArgumentCase{"ReadEveryZero", {"--watch", "--read-every=0"}, 2, "", kUsage},
        ArgumentCase{"ReadEveryPastAnHour", {"--watch", "--read-every", "3601"}, 2, "", kUsage},
        ArgumentCase{"ReadEveryWithUnit", {"--watch", "--read-every=5s"}, 2, "", kUsage},
        ArgumentCase{"ReadEveryNegative", {"--watch", "--read-every", "-5"}, 2, "", kUsage},
        ArgumentCase{"ReadEveryWithoutValue", {"--watch", "--read-every"}, 2, "", kUsage}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

struct DisplayCase {
  const char* name;
  std::vector<std::string> environment;
  const char* reason;
};

class NoDisplay : public InstalledCopy, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(NoDisplay, SaysSoInOneLineAndExitsWithOne) {
  const DisplayCase& c = GetParam();
  std::vector<std::string> environment{"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="};
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());
  const Outcome outcome = run({}, environment);
  ASSERT_TRUE(outcome.finished) << "a window opened";
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.find("Tessik: no display to open the window on ("), 0u) << outcome.err;
  EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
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
  const int terminal = open(port_.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios cooked{};
  ASSERT_EQ(tcgetattr(terminal, &cooked), 0);
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_oflag |= OPOST;
  cooked.c_iflag |= ICRNL;
  cfsetspeed(&cooked, B38400);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &cooked), 0);
  const auto isRaw = [](const termios& settings) {
    return !(settings.c_lflag & (ICANON | ECHO | ISIG)) && !(settings.c_oflag & OPOST) &&
           !(settings.c_iflag & ICRNL) && cfgetospeed(&settings) == B9600;
  };
  termios before{};
  tcgetattr(terminal, &before);
  ASSERT_FALSE(isRaw(before)) << "the terminal did not take the cooked settings";

  SandboxedProgram process({program(), {}, {"QT_QPA_PLATFORM=offscreen"}, lockFolder()});
  bool raw = false;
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
  EXPECT_TRUE(fs::is_empty(lockFolder()));
}

}  // namespace
